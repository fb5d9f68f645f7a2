# Run by ctest on the Windows build: Windows aligns the stack to 16 bytes only, so an aligned
# move of a 32- or 64-byte vector between a register and the stack faults about half the
# time there (and never under Wine, which aligns more). GCC spills vectors with such moves
# unless told otherwise, as Debian's MinGW GCC is. The program's code must hold none, and
# must hold spills of 32-byte vectors, or there would be nothing to look at.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM} OUTPUT_VARIABLE code
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
set(vector "%[yz]mm[0-9]+")
set(stack "[-x0-9a-f]*\\(%r[sb]p[^)]*\\)")
set(aligned "vmov(apd|aps|dqa|dqa32|dqa64|ntpd|ntps|ntdq)")
string(REGEX MATCHALL "${aligned}[ \t]+(${vector},${stack}|${stack},${vector})" faulting "${code}")
string(REGEX MATCHALL "vmov(upd|ups|dqu)[ \t]+(${vector},${stack}|${stack},${vector})" spills
       "${code}")
list(LENGTH faulting faults)
list(LENGTH spills unaligned)
if(faults GREATER 0)
  list(GET faulting 0 first)
  message(FATAL_ERROR "${faults} aligned vector moves to or from the stack, such as: ${first}")
endif()
if(unaligned EQUAL 0)
  message(FATAL_ERROR "no vector spills at all: the check looked at nothing")
endif()
message(STATUS "${unaligned} unaligned vector moves to or from the stack, no aligned one")
