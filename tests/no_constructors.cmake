# Run by ctest. In a browser the rows' worker runs an instance of the program's module of its
# own, in which the program's start never runs, nor with it any constructor of a global
# object (src/WorkerRows.h). So no object file of the program may hold a constructor to be
# run before main: none of FILES, whose sections OBJDUMP lists, may have a section of them.
execute_process(COMMAND ${OBJDUMP} -h ${FILES} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${FILES}")
endif()
string(REPLACE "\n" ";" lines "${sections}")
set(objects 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+):[ \t]+file format")
    set(object ${CMAKE_MATCH_1})
    math(EXPR objects "${objects} + 1")
  elseif(line MATCHES " \\.(init_array|ctors)")
    message(FATAL_ERROR "${object} has constructors to run before main")
  endif()
endforeach()
if(objects EQUAL 0)
  message(FATAL_ERROR "no object file in ${FILES}: the check looked at the wrong files")
endif()
message(STATUS "${objects} object files, none with constructors to run before main")
