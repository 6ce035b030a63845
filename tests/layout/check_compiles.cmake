# Builds each target of REFUSED (comma-separated entries target=regex) and expects it not to
# compile, with a match of regex in the compiler's messages, so that it fails for the reason the
# case is about; builds each target of ACCEPTED (comma-separated) and expects it to compile. WHAT
# names the cases in the closing line.
string(REPLACE "," ";" refused "${REFUSED}")
string(REPLACE "," ";" accepted "${ACCEPTED}")
set(failures)
foreach(entry IN LISTS refused)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} target)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${entry}" ${split} -1 reason)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    list(APPEND failures "${target}: compiled, but must not (${reason})")
  elseif(NOT out MATCHES "${reason}")
    list(APPEND failures "${target}: failed for another reason than \"${reason}\":\n${out}")
  endif()
endforeach()
foreach(target IN LISTS accepted)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${target}: must compile, but did not:\n${out}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH refused nrefused)
list(LENGTH accepted naccepted)
message(STATUS "${WHAT}: ${nrefused} refused, ${naccepted} built")
