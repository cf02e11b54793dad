/*
 * Runs the questions and answers and turns their outcome into the exit status. Each step gives
 * back a result, and TRY leaves hold_dialogue at the first failure, so no later question is asked.
 * That failure travels up to run_entry_dialogue, where it is reported once and its status becomes
 * the return value. The answers share one heap block, which must outlive the append because the
 * entry only points into it.
 */
#include "entry_dialogue.h"

#include "console_window.h"
#include "constants.h"
#include "list_file.h"
#include "pim_entry.h"
#include "read_word.h"
#include "result.h"
#include "unread_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace pimadd {
namespace {

// Members are arrays, not pointers, so each turns into a span that carries its own capacity:
// list_name reaches read_word as 50 bytes, which allows a word of 49.
struct answer_buffers {
    char list_name[list_name_capacity];
    char pim_name[field_capacity];
    char directory[field_capacity];
    char skin_file[field_capacity];
};

// The block comes from malloc, so it has to go back through free and not through delete.
struct free_deleter {
    void operator()(void* memory) const { std::free(memory); }
};
using owned_answer_buffers = std::unique_ptr<answer_buffers, free_deleter>;

struct question {
    const char* prompt;
    const char* label;
};

constexpr question list_name_question{list_name_prompt, list_name_label};
constexpr question pim_name_question{pim_name_prompt, pim_name_label};
constexpr question directory_question{directory_prompt, directory_label};
constexpr question skin_file_question{skin_file_prompt, skin_file_label};

result<done> show_prompt(const char* prompt)
{
    // On a console the question must be visible before the tool waits for input.
    if (std::fputs(prompt, stdout) == EOF || std::fflush(stdout) == EOF)
        return failure{exit_status::prompt_unwritable, errno};
    return done{};
}

result<done> ask(const question& asked, std::span<char> answer)
{
    TRY(show_prompt(asked.prompt));
    const result<std::size_t> word = read_word(stdin, answer);
    if (!word) {
        // read_word does not know which question it serves. The label is added to a copy of its
        // failure here, because report prints the subject in the message.
        failure unanswered = word.error();
        unanswered.subject = asked.label;
        return unanswered;
    }
    return done{};
}

// The whole dialogue, in the order the user sees it.
result<done> hold_dialogue()
{
    // All four buffers come first: a run that cannot have them asks nothing.
    const owned_answer_buffers answers{
        static_cast<answer_buffers*>(std::malloc(sizeof(answer_buffers)))};
    if (!answers)
        return failure{exit_status::out_of_memory};
    // Has to come before the first read: a stream's buffering may only be changed before it is
    // used.
    leave_unused_input_unread();

    TRY(ask(list_name_question, answers->list_name));
    // Opened before the next question, so a missing list file exists from here on.
    list_file list;
    // From here on an early return closes the list through its destructor.
    TRY(list.open(answers->list_name));
    TRY(ask(pim_name_question, answers->pim_name));
    TRY(ask(directory_question, answers->directory));
    TRY(ask(skin_file_question, answers->skin_file));
    TRY(append_pim_entry(list.stream(),
                         {answers->pim_name, answers->directory, answers->skin_file}));
    // Closed explicitly because the destructor could not report a failed close, which must fail
    // the run.
    return list.close();
}

// Says once why the run failed. Where even that cannot be written, the exit
// status still tells.
void report(const failure& failed)
{
    // Uses the number saved when the step failed, since calls made after that may have changed
    // errno.
    const char* const reason = std::strerror(failed.error_number);
    switch (failed.status) {
    case exit_status::appended:
        break;
    case exit_status::out_of_memory:
        std::fputs(out_of_memory_message, stdout);
        break;
    case exit_status::answer_too_long:
        // The cast matches the %u in the text; the value is 49 for the list name and 29 for the
        // other answers.
        std::printf(too_long_message, failed.subject, static_cast<unsigned>(failed.longest));
        break;
    case exit_status::answer_holds_zero_byte:
        std::printf(zero_byte_message, failed.subject);
        break;
    case exit_status::input_ended:
        std::printf(input_ended_message, failed.subject);
        break;
    case exit_status::input_unreadable:
        std::printf(input_unreadable_message, failed.subject, reason);
        break;
    case exit_status::list_unopenable:
        std::printf(list_unopenable_message, reason);
        break;
    case exit_status::list_unwritable:
        std::printf(list_unwritable_message, reason);
        break;
    case exit_status::prompt_unwritable:
        std::printf(prompt_unwritable_message, reason);
        break;
    }
}

} // namespace

int run_entry_dialogue()
{
    const result<done> run = hold_dialogue();
    if (run)
        return static_cast<int>(exit_status::appended);
    report(run.error());
    keep_message_in_sight();
    return static_cast<int>(run.error().status);
}

} // namespace pimadd
