# Compiles SOURCE with the include roots INCLUDES (separated by "|") and prints what the compiler
# said; the test that runs this decides on those words. HEADER, the include SOURCE must not find,
# has to exist in the source tree, so that a renamed header cannot pass for a refused one.
if(NOT EXISTS "${SOURCE_DIR}/${HEADER}")
  message(FATAL_ERROR "${HEADER} is not in the source tree")
endif()
string(REPLACE "|" ";" roots "${INCLUDES}")
list(TRANSFORM roots PREPEND "-I")
execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only ${roots} "${SOURCE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
message("${said}")
message("compiler exit: ${result}")
