# Builds the export layer and the calling-convention test for 32-bit x86
# (g++ -m32, Debian's g++-multilib) at -O0 and -O2 and runs both: natively
# where the kernel runs 32-bit programs, else under qemu-i386 (qemu-user).
find_program(QEMU_I386 qemu-i386)
foreach(opt -O0 -O2)
  set(exe "${OUT_DIR}/abi32_test${opt}")
  execute_process(
    COMMAND "${CXX}" -m32 -std=c++20 ${opt} -fno-pie -no-pie -static -Wall -Wextra -Werror
            -I "${SRC_DIR}" "${TEST_DIR}/abi32_test.cpp" "${TEST_DIR}/host_error_posix.cpp" "${TEST_DIR}/standin_inside.cpp" "${SRC_DIR}/module/exports.cpp" "${SRC_DIR}/module/host_errors_posix.cpp"
            -o "${exe}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "32-bit build failed (${opt}); is g++-multilib installed?\n${out}${err}")
  endif()
  execute_process(COMMAND "${exe}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 AND NOT out MATCHES " passed, ")
    if(NOT QEMU_I386)
      message(FATAL_ERROR "this kernel does not run 32-bit programs and qemu-i386 (qemu-user) is missing:\n${out}${err}")
    endif()
    execute_process(COMMAND "${QEMU_I386}" "${exe}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(out "(qemu-i386) ${out}")
  endif()
  message("${opt}: ${out}${err}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES " 0 failed")
    message(FATAL_ERROR "32-bit calling-convention test failed (${opt})")
  endif()
endforeach()
