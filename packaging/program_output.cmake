# Runs PROGRAM with ARGUMENT and writes what it prints to OUTPUT; fails with it.
#   cmake -DPROGRAM=... -DARGUMENT=... -DOUTPUT=... -P program_output.cmake
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${PROGRAM} ${ARGUMENT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} failed: ${result}")
endif()
