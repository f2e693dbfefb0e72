// Calls each export of the module from inline assembly exactly as the 32-bit
// host does, and checks what the module's inside received and that the stack
// is left as the host's convention says. Built with g++ -m32 by
// run_abi32.cmake; prints "N passed, N failed" and exits non-zero on failure.

#include "module/r20module.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#if !defined(__i386__)
#error "build this test with -m32"
#endif

namespace standin {
extern std::string text;
extern double empresa;
extern int modal;
extern int libExitCalls;
} // namespace standin

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string &what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The host: EAX, EDX, ECX loaded, nothing pushed, a stack aligned to 4 bytes
// only. Returns how far ESP moved across the call (0 for a plain return).
__attribute__((noinline)) std::int32_t hostCallRegister(void *fn, std::uint32_t eax, std::uint32_t edx, std::uint32_t ecx)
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
__attribute__((noinline)) std::int32_t hostCallStdDouble(void *fn, std::uint32_t low, std::uint32_t high)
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

__attribute__((noinline)) std::int32_t hostCallPlain(void *fn)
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

std::int32_t callSetEmpresa(double value)
{
    std::uint32_t halves[2];
    std::memcpy(halves, &value, sizeof halves);
    return hostCallStdDouble(reinterpret_cast<void *>(&SetEmpresa), halves[0], halves[1]);
}

} // namespace

int main()
{
    // DBSyncXE: the text's address in ECX; EAX and EDX are ignored.
    const char *texts[] = {"SERVER NAME=/plants/a.db\r\nUSER NAME=U\r\nPASSWORD=p=q\r\n", ""};
    for (const char *text : texts) {
        standin::text = "(not called)";
        const std::int32_t moved = hostCallRegister(reinterpret_cast<void *>(&DBSyncXE), 0xDEADBEEF, 0x0BADF00D,
                                                    std::uint32_t(reinterpret_cast<std::uintptr_t>(text)));
        check(moved == 0, "DBSyncXE returns with a plain return (ESP moved " + std::to_string(moved) + ")");
        check(standin::text == text, "DBSyncXE received the text from ECX: got '" + standin::text + "'");
    }

    // SetEmpresa: the double on the stack, removed by the callee.
    for (const double value : {12.0, 0.0, -3.5, 1234567890123.25, 1.0 / 3.0}) {
        standin::empresa = -999;
        const std::int32_t moved = callSetEmpresa(value);
        check(moved == 0, "SetEmpresa removes its 8 bytes (ESP moved " + std::to_string(moved) + " from before the pushes)");
        check(standin::empresa == value, "SetEmpresa received " + std::to_string(value) + ", got " + std::to_string(standin::empresa));
    }

    // The report export: the modal flag is the low byte of EDX, whatever the rest of the register holds.
    const struct {
        std::uint32_t edx;
        int modal;
    } flags[] = {{0x00000001, 1}, {0x00000000, 0}, {0xFFFFFF00, 0}, {0x00000100, 0}, {0x123456FF, 1}, {0xABCDEF80, 1}};
    for (const auto &f : flags) {
        standin::modal = -1;
        const std::int32_t moved = hostCallRegister(reinterpret_cast<void *>(&Ex_F_RRastreabilidadeSinteseDesossaV6),
                                                    0xCAFEBABE, f.edx, 0x55555555);
        char what[96];
        std::snprintf(what, sizeof what, "report export with EDX=%08X: modal %d, got %d, ESP moved %d", unsigned(f.edx),
                      f.modal, standin::modal, int(moved));
        check(moved == 0 && standin::modal == f.modal, what);
    }

    // LibExit: plain call and return.
    const std::int32_t moved = hostCallPlain(reinterpret_cast<void *>(&LibExit));
    check(moved == 0 && standin::libExitCalls == 1, "LibExit called once with a plain return");

    // An error inside an export leaves it as a C++ exception, through the
    // register-convention frame.
    bool caught = false;
    try {
        DBSyncXE_fn fn = &DBSyncXE;
        fn(0, 0, "THROW");
    } catch (const std::exception &e) {
        caught = std::strcmp(e.what(), "stand-in failure") == 0;
    }
    check(caught, "an exception inside DBSyncXE reaches the caller");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
