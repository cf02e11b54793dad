# Run by CPack's External generator on the tree it has staged, the files of the
# zip: packs them into an MSI with wixl, and adds with msibuild what wixl cannot
# write. With SOURCE_DATE_EPOCH set the MSI is the same to the byte wherever it
# is built: every date in it is that time, and every code in it is derived.
set(sources ${CPACK_PIMADD_MSI_SOURCES})
set(staged ${CPACK_TEMPORARY_DIRECTORY})
set(version ${CPACK_PACKAGE_VERSION})
set(upgrade_code ${CPACK_PIMADD_MSI_UPGRADE_CODE})
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)

foreach(tool wixl msibuild python3)
  find_program(PIMADD_MSI_${tool} ${tool})
  if(NOT PIMADD_MSI_${tool})
    message(FATAL_ERROR "${tool} was not found: the MSI needs wixl and msibuild (Debian: wixl, "
                        "msitools) and Python 3 (python3)")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${staged} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${status}")
  endif()
endfunction()

# Each version is a product of its own, which replaces the others of its upgrade
# code; each package built is a package of its own, named from what it holds.
function(derived_code variable name)
  string(UUID code NAMESPACE ${upgrade_code} NAME "${name}" TYPE SHA1 UPPER)
  set(${variable} ${code} PARENT_SCOPE)
endfunction()
derived_code(product_code "pimadd ${version}")

# SOURCE_DATE_EPOCH, when set; the clock otherwise. The cabinet in the MSI keeps
# each file's time, which is then the time of the installed file.
string(TIMESTAMP epoch "%s" UTC)
file(GLOB_RECURSE staged_files ${staged}/*)
run(touch -d @${epoch} ${staged_files})

file(REMOVE ${msi})
run(${PIMADD_MSI_wixl} --arch x64 -o ${msi}
    -D Version=${version} -D ProductCode=${product_code} -D UpgradeCode=${upgrade_code}
    ${sources}/pimadd.wxs)
# The folder appended to the system PATH (the name's "*"), set at install ("=")
# and taken out again at uninstall ("-"), which leaves the rest of PATH alone.
run(${PIMADD_MSI_msibuild} ${msi} -i ${sources}/Environment.idt)
# wixl stamps the summary information with the clock, and with a random package
# code; the code is set last, from the package it names.
run(${PIMADD_MSI_python3} ${sources}/summary_times.py ${msi} ${epoch})
function(set_package_code code)
  # The subject, author and template stay as wixl wrote them. Not through run():
  # the template "x64;1033" is one argument, which ${ARGN} would split in two.
  execute_process(
    COMMAND ${PIMADD_MSI_msibuild} ${msi} -s pimadd "the pimadd developers" "x64;1033" {${code}}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msibuild could not set the package code: ${status}")
  endif()
endfunction()
set_package_code(00000000-0000-0000-0000-000000000000)
file(SHA256 ${msi} content)
derived_code(package_code "package ${content}")
set_package_code(${package_code})

set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
