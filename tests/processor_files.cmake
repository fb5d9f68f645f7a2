# Run by ctest where a file is compiled for a processor beyond the baseline: each of x86-64's
# vector units' lanes, 32-bit ARM's VFPv4. Were such a file to define a function that other
# files define too, as it does an inline function that the compiler leaves out of line, the
# linker would keep one of the copies for the whole program, which might be that file's, and
# the program would then run its instructions on a processor without them. So each of those
# files (UNITS, by name) must define its row and nothing else.
execute_process(COMMAND ${NM} -A --defined-only --extern-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
string(JOIN "|" names ${UNITS})
set(rows 0)
foreach(line IN LISTS symbols)
  if(NOT line MATCHES ":(${names})\\.cpp\\.[a-z]+:.* ([^ ]+)$")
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
list(LENGTH UNITS units)
if(NOT rows EQUAL units)
  message(FATAL_ERROR "${rows} rows found, not those of ${UNITS}: the check looked at the "
                      "wrong files")
endif()
message(STATUS "each file defines its row alone")
