# Run by ctest where x86-64's lanes are built. Each vector unit's lanes are compiled in a file
# of their own for that unit alone. Were such a file to define a function that other files
# define too, as it does an inline function that the compiler leaves out of line, the linker
# would keep one of the copies for the whole program, which might be that unit's, and the
# program would then run its instructions on a processor without it. So each of those files
# must define its row and nothing else.
execute_process(COMMAND ${NM} -A --defined-only --extern-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
set(rows 0)
foreach(line IN LISTS symbols)
  if(NOT line MATCHES ":(Avx[0-9]+)\\.cpp\\.[a-z]+:.* ([^ ]+)$")
    continue()
  endif()
  set(unit ${CMAKE_MATCH_1})
  set(symbol ${CMAKE_MATCH_2})
  # References to data outside, the exceptions' personality routine (ELF) or the picture's
  # tables (MinGW), are data that every copy holds alike.
  if(symbol MATCHES "DrawRow${unit}")
    math(EXPR rows "${rows} + 1")
  elseif(NOT symbol MATCHES "^(DW\\.ref\\.|\\.refptr\\.)")
    message(FATAL_ERROR "${unit}.cpp defines ${symbol} for the rest of the program")
  endif()
endforeach()
if(NOT rows EQUAL 2)
  message(FATAL_ERROR "${rows} rows found, not those of AVX-512 and AVX2: the check looked at "
                      "the wrong files")
endif()
message(STATUS "each unit's file defines its row alone")
