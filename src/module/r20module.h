/*
 * The report module's public boundary: the four functions the host calls, in
 * this order: DBSyncXE once, SetEmpresa, the report export as often as the
 * user opens the report, LibExit once before unloading the library.
 *
 * Calling conventions. On 32-bit x86 they are the host's, exactly:
 *   DBSyncXE, Ex_F_RRastreabilidadeSinteseDesossaV6: first three integer
 *     arguments in EAX, EDX, ECX, nothing on the stack, plain return (regparm(3));
 *   SetEmpresa: standard call, the double on the stack, removed by the callee;
 *   LibExit: plain call and return.
 * The host may call with the stack aligned to 4 bytes only, so the 32-bit
 * exports realign it themselves. On x86-64 all four use the platform's C convention.
 *
 * Errors. A failure inside an export leaves it towards the host. On Linux the
 * host is our own C++ program, so the export lets the C++ exception propagate
 * (an r20::Error, derived from std::exception: what() is the message, UTF-8);
 * r20-host catches std::exception, prints the message and exits with status 1.
 * A host written in C must not call an export that can fail there.
 * On Windows the export raises a structured exception instead (RaiseException),
 * code R20_ERROR_EXCEPTION, continuable, with two arguments: the message as a
 * zero-terminated UTF-16 string and the same in the system's ANSI code page,
 * both valid until the next failing export. A host may catch it (try/except,
 * __except, a vectored handler) and unwind, or continue: the export then returns.
 *
 * This header is plain C/C++ with no Qt: the 32-bit calling-convention test
 * and the host include it.
 */
#ifndef R20_MODULE_H
#define R20_MODULE_H

#include <stdint.h>

#if defined(__i386__)
#  define R20_REGISTER __attribute__((regparm(3), force_align_arg_pointer))
#  define R20_STDCALL __attribute__((stdcall, force_align_arg_pointer))
#  define R20_PLAIN __attribute__((force_align_arg_pointer))
#else
#  define R20_REGISTER
#  define R20_STDCALL
#  define R20_PLAIN
#endif

#if defined(_WIN32)
/* The export table is r20module.def: exactly the four names, undecorated. */
#  define R20_EXPORT
#  define R20_ERROR_EXCEPTION 0xE0523230u /* "R20", a customer code */
#else
#  define R20_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the module's connection with the host's connection text (lines
 * "SERVER NAME=", "USER NAME=", "PASSWORD=", "DEFAULT COMPANY=" in the
 * Windows-1252 code page, zero-terminated) and prepares the session. The
 * first two arguments are ignored. */
R20_EXPORT void R20_REGISTER DBSyncXE(uint32_t ignored1, uint32_t ignored2, const char *connectionText);

/* Makes codigo the session's current company. */
R20_EXPORT void R20_STDCALL SetEmpresa(double codigo);

/* Opens the report window; any non-zero modal byte opens it modally. */
R20_EXPORT void R20_REGISTER Ex_F_RRastreabilidadeSinteseDesossaV6(uint32_t ignored, uint8_t modal);

/* Releases the lookup dialogs and the session data module; a second call does nothing. */
R20_EXPORT void R20_PLAIN LibExit(void);

typedef void(R20_REGISTER *DBSyncXE_fn)(uint32_t, uint32_t, const char *);
typedef void(R20_STDCALL *SetEmpresa_fn)(double);
typedef void(R20_REGISTER *Ex_F_RRastreabilidadeSinteseDesossaV6_fn)(uint32_t, uint8_t);
typedef void(R20_PLAIN *LibExit_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* R20_MODULE_H */
