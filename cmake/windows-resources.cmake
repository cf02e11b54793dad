# What Windows shows of the executable (Properties, Details: its version, what it
# is and whose), and the manifest that says how Windows is to run it.
enable_language(RC)
configure_file(src/pimadd.exe.manifest.in pimadd.exe.manifest @ONLY)
configure_file(src/pimadd.rc.in pimadd.rc @ONLY)
target_sources(pimadd PRIVATE ${CMAKE_BINARY_DIR}/pimadd.rc)
