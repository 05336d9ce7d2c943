# Writes OUTPUT, a header holding what `PROGRAM --help` prints, as kCliProgramHelp: run at build
# time, so that tindral-cli gives tindral-cli-media's help of every command without its code.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
set(text "#pragma once\n\n#include <string_view>\n\nnamespace tindral {\n\n// `tindral-cli-media --help`.\ninline constexpr std::string_view kCliProgramHelp = R\"tindralhelp(${help})tindralhelp\";\n\n}  // namespace tindral\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
