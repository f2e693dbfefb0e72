#pragma once

// The host's three ways of calling an export, in inline assembly exactly as
// the 32-bit host does, with the stack aligned to 4 bytes only. Each returns
// how far ESP moved across the call (0 when the callee left the stack as the
// convention says). Shared by the calling-convention test and the Windows
// export harness.

#include <cstdint>

#if !defined(__i386__)
#error "build this for 32-bit x86"
#endif

namespace abi32 {

// The host: EAX, EDX, ECX loaded, nothing pushed, a stack aligned to 4 bytes
// only. Returns how far ESP moved across the call (0 for a plain return).
inline __attribute__((noinline)) std::int32_t hostCallRegister(void *fn, std::uint32_t eax, std::uint32_t edx, std::uint32_t ecx)
{
    std::int32_t moved;
    asm volatile("movl %%esp, %%edi\n\t"
                 "andl $-16, %%esp\n\t"
                 "subl $4, %%esp\n\t"
                 "movl %%esp, %%ebx\n\t"
                 "call *%%esi\n\t"
                 "movl %%esp, %%eax\n\t"
                 "subl %%ebx, %%eax\n\t"
                 "movl %%edi, %%esp\n\t"
                 : "=a"(moved), "+d"(edx), "+c"(ecx)
                 : "0"(eax), "S"(fn)
                 : "edi", "ebx", "memory", "cc");
    return moved;
}

// The host's standard call with one double: its two halves pushed, high half
// first; the callee removes them. Returns how far ESP moved from before the pushes.
inline __attribute__((noinline)) std::int32_t hostCallStdDouble(void *fn, std::uint32_t low, std::uint32_t high)
{
    std::int32_t moved;
    std::uint32_t scratch1 = 0, scratch2 = 0;
    asm volatile("movl %%esp, %%edi\n\t"
                 "andl $-16, %%esp\n\t"
                 "subl $12, %%esp\n\t"
                 "movl %%esp, %%ebx\n\t"
                 "pushl %%edx\n\t"
                 "pushl %%eax\n\t"
                 "call *%%esi\n\t"
                 "movl %%esp, %%eax\n\t"
                 "subl %%ebx, %%eax\n\t"
                 "movl %%edi, %%esp\n\t"
                 : "=a"(moved), "=d"(scratch1), "=c"(scratch2)
                 : "0"(low), "1"(high), "S"(fn)
                 : "edi", "ebx", "memory", "cc");
    (void)scratch1;
    (void)scratch2;
    return moved;
}

inline __attribute__((noinline)) std::int32_t hostCallPlain(void *fn)
{
    std::int32_t moved;
    std::uint32_t scratch1 = 0, scratch2 = 0;
    asm volatile("movl %%esp, %%edi\n\t"
                 "andl $-16, %%esp\n\t"
                 "subl $8, %%esp\n\t"
                 "movl %%esp, %%ebx\n\t"
                 "call *%%esi\n\t"
                 "movl %%esp, %%eax\n\t"
                 "subl %%ebx, %%eax\n\t"
                 "movl %%edi, %%esp\n\t"
                 : "=a"(moved), "=d"(scratch1), "=c"(scratch2)
                 : "S"(fn)
                 : "edi", "ebx", "memory", "cc");
    (void)scratch1;
    (void)scratch2;
    return moved;
}

} // namespace abi32
