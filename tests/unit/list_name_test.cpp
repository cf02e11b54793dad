// The list file's name as Windows is to open it: the bytes read, decoded from the
// code page they were typed in.
#include "list_file.h"

#include "test_files.h"

#include <cerrno>
#include <ostream>
#include <string>

namespace {

struct name_case {
    const char* what;
    unsigned code_page;
    std::string name;
    std::wstring decoded; // empty: the name is refused
};

void PrintTo(const name_case& c, std::ostream* out)
{
    *out << c.what;
}

const name_case name_cases[] = {
    // A console in the United States: e-acute is 0x82.
    {"OEM United States (437)", 437, "caf\x82.txt", L"caf\u00e9.txt"},
    {"box drawing in 437", 437, "\xd5.txt", L"\u2552.txt"},
    // Western Europe's consoles: the same e-acute, another letter at 0xD5.
    {"OEM Western Europe (850)", 850, "caf\x82.txt", L"caf\u00e9.txt"},
    {"dotless i in 850", 850, "\xd5.txt", L"\u0131.txt"},
    // Windows' own Western code page, as pipes and files bring it.
    {"ANSI Western (1252)", 1252, "caf\xe9.txt", L"caf\u00e9.txt"},
    {"euro sign in 1252", 1252, "\x80.txt", L"\u20ac.txt"},
    {"UTF-8 (65001)", 65001, "caf\xc3\xa9.txt", L"caf\u00e9.txt"},
    {"four UTF-8 bytes make two UTF-16 units", 65001, "\xf0\x9f\x98\x80", L"\U0001F600"},
    {"plain ASCII in any code page", 437, "sub\\list.txt", L"sub\\list.txt"},
    {"the longest name", 1252, std::string(49, '\xe9'), std::wstring(49, L'\u00e9')},
    {"bytes that are no UTF-8", 65001, "caf\xe9.txt", L""},
    {"a UTF-8 sequence cut short", 65001, "caf\xc3", L""},
};

class list_name_test : public testing::TestWithParam<name_case> {};

TEST_P(list_name_test, decodes_the_name_or_refuses_it)
{
    const name_case& c = GetParam();
    wchar_t wide[pimadd::list_name_capacity];
    const auto decoded = pimadd::decode_list_name(c.name.c_str(), c.code_page, wide);
    if (c.decoded.empty()) {
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().status, pimadd::exit_status::list_unopenable);
        EXPECT_EQ(decoded.error().error_number, EILSEQ);
    } else {
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(std::wstring(wide), c.decoded) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, list_name_test, testing::ValuesIn(name_cases), case_name{});

} // namespace
