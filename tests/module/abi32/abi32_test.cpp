// Calls each export of the module from inline assembly exactly as the 32-bit
// host does, and checks what the module's inside received and that the stack
// is left as the host's convention says. Built with g++ -m32 by
// run_abi32.cmake, and for Windows by the cross build (run under Wine);
// prints "N passed, N failed" and exits non-zero on failure.

#include "module/r20module.h"

#include "host_calls.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace standin {
extern std::string text;
extern double empresa;
extern int modal;
extern int libExitCalls;
} // namespace standin

using namespace abi32;

// How an error inside DBSyncXE reaches its caller: true when the stand-in's
// "stand-in failure" arrives (host_error_posix.cpp, host_error_windows.cpp).
bool errorReachesCaller(DBSyncXE_fn fn);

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

    // An error inside an export reaches the host, through the register-convention frame.
    check(errorReachesCaller(&DBSyncXE), "an error inside DBSyncXE reaches the caller");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
