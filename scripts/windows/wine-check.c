/* A small Win32 program that checks what wine-run.sh gives a Windows program: text with
 * Portuguese accents in files and file names, a window drawn on the display, and the fonts
 * a report laid out in Arial, Times New Roman and Courier New gets.
 *
 * Run in the folder for its results; it writes there:
 *   relatório-ação.txt  one line with accents, UTF-8
 *   acentos-ansi.txt     the same line in the ANSI code page
 *   fontes.txt           code page, locale, the font each face name gets, which faces are
 *                        enumerated (UTF-8, also on stdout)
 *   pintado              once the window has been painted
 * and closes its window once a file named "fechar" appears (or after 120 s).
 * Exit status 0 when every file was written. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* The same sample is encoded, measured and painted, so the results can be compared with each
   other. */
static const wchar_t kLine[] =
    L"Relatório de produção: ação, pé, maçã, têm, à vista, pôr, Ü, º, ª, 1.234,56 kg";

/* wmain() opens and closes it; out() needs it open, so calls to out() belong between the two. */
static FILE *report;

/* Formats one line as UTF-16, converts it to UTF-8 and sends it to both the report and stdout. A
   line is cut at 1023 characters, which at no more than 3 UTF-8 bytes per UTF-16 unit come to 3069
   bytes and fit in u. */
static void out(const wchar_t *fmt, ...)
{
    wchar_t w[1024];
    char u[4096];
    va_list ap;
    va_start(ap, fmt);
    _vsnwprintf(w, 1023, fmt, ap);
    va_end(ap);
    /* _vsnwprintf leaves no terminator when the text fills the 1023 characters it was given. */
    w[1023] = 0;
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, u, sizeof u, NULL, NULL);
    /* n counts the terminating zero: 0 is a failed conversion and 1 an empty line, and neither
       writes anything. The -1 in the writes below keeps that zero out of the output. */
    if (n <= 1)
        return;
    fwrite(u, 1, (size_t)n - 1, report);
    fwrite("\n", 1, 1, report);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), u, (DWORD)n - 1, &written, NULL);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, NULL);
}

static int write_bytes(const wchar_t *name, const char *bytes, int size)
{
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes, (DWORD)size, &written, NULL);
    CloseHandle(h);
    return ok && written == (DWORD)size;
}

static int write_line(const wchar_t *name, UINT codepage)
{
    char bytes[512];
    BOOL lossy = FALSE;
    /* Passing -1 as the length makes n include the terminating zero. The lossy flag must be NULL
       for CP_UTF8, or the call fails; for the ANSI code page it tells whether a character had to
       be replaced. */
    int n = WideCharToMultiByte(codepage, 0, kLine, -1, bytes, sizeof bytes - 1, NULL,
                                codepage == CP_UTF8 ? NULL : &lossy);
    if (n <= 1)
        return 0;
    /* The line feed takes the place of the zero, so n is still the number of bytes to write. */
    bytes[n - 1] = '\n';
    if (lossy)
        out(L"aviso: a página de código %u não representa a linha inteira", codepage);
    return write_bytes(name, bytes, n);
}

/* What report_fonts() hands to on_family() through the LPARAM. names ends in NULL, so its 8 slots
   hold at most 7 names; found[i] belongs to names[i]. */
struct Enumerated {
    const wchar_t *names[8];
    int found[8];
    int families;
};

static int CALLBACK on_family(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD type, LPARAM data)
{
    (void)tm;
    (void)type;
    struct Enumerated *e = (struct Enumerated *)data;
    e->families++;
    for (int i = 0; e->names[i]; ++i)
        if (_wcsicmp(lf->lfFaceName, e->names[i]) == 0)
            e->found[i] = 1;
    /* A nonzero result keeps the enumeration going; stopping at a match would leave the later
       names unchecked. */
    return 1;
}

static void report_face(HDC dc, const wchar_t *face)
{
    /* A missing face still yields a font, since GDI picks a substitute; the names read back below
       show which. The negative height asks for a character height of 16 pixels rather than a cell
       height. */
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t got[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, got);
    /* otmpFaceName is the font's full name, otmpFullName its unique name: both tell which
     * font file stands behind the face name. */
    wchar_t family[128] = L"?", face_name[128] = L"?", unique[128] = L"?";
    /* The first call just asks for the size, names included. It gives 0 for a font without outline
       metrics, and the three names then stay "?". */
    UINT size = GetOutlineTextMetricsW(dc, 0, NULL);
    if (size) {
        OUTLINETEXTMETRICW *otm = (OUTLINETEXTMETRICW *)malloc(size);
        if (GetOutlineTextMetricsW(dc, size, otm)) {
            const char *base = (const char *)otm;
            /* The otmp name members are byte offsets from the start of the structure, not
               pointers, so they are added to a char pointer. */
            wcsncpy(family, (const wchar_t *)(base + (size_t)otm->otmpFamilyName), 127);
            wcsncpy(face_name, (const wchar_t *)(base + (size_t)otm->otmpFaceName), 127);
            wcsncpy(unique, (const wchar_t *)(base + (size_t)otm->otmpFullName), 127);
            family[127] = face_name[127] = unique[127] = 0;
        }
        free(otm);
    }
    SIZE extent;
    GetTextExtentPoint32W(dc, kLine, (int)wcslen(kLine), &extent);
    out(L"CreateFont(\"%ls\"): GetTextFace=\"%ls\", família=\"%ls\", nome completo=\"%ls\", "
        L"nome único=\"%ls\", largura da linha a 16 px=%ld",
        face, got, family, face_name, unique, extent.cx);
    /* A font still selected into a DC must not be deleted, so the old one goes back first. */
    SelectObject(dc, old);
    DeleteObject(font);
}

static void report_fonts(void)
{
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = L"";
    GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    wchar_t decimal[8] = L"", thousand[8] = L"";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
    /* GetVersionEx answers 6.2 to programs without a manifest: ask ntdll. */
    RTL_OSVERSIONINFOW v;
    /* If the ntdll function is not found, the zeros set here are what gets printed. */
    memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    typedef LONG(WINAPI * RtlGetVersionFn)(RTL_OSVERSIONINFOW *);
    RtlGetVersionFn rtl_get_version =
        (RtlGetVersionFn)(void (*)(void))GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    if (rtl_get_version)
        rtl_get_version(&v);
    out(L"Windows %lu.%lu build %lu; página de código ANSI %u, OEM %u; localidade %ls "
        L"(decimal \"%ls\", milhar \"%ls\")",
        v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, GetACP(), GetOEMCP(), locale,
        decimal, thousand);

    HDC dc = GetDC(NULL);
    static const wchar_t *faces[] = {L"Arial", L"Times New Roman", L"Courier New",
                                     L"Liberation Sans", L"Tahoma", NULL};
    for (int i = 0; faces[i]; ++i)
        report_face(dc, faces[i]);

    struct Enumerated e;
    memset(&e, 0, sizeof e);
    static const wchar_t *listed[] = {L"Arial", L"Times New Roman", L"Courier New", L"Liberation Sans",
                                      L"Liberation Serif", L"Liberation Mono", L"Tahoma", NULL};
    /* listed has the same 8 elements as names, closing NULL included; a longer list would overrun
       the structure. */
    memcpy(e.names, listed, sizeof listed);
    LOGFONTW lf;
    memset(&lf, 0, sizeof lf);
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &lf, (FONTENUMPROCW)on_family, (LPARAM)&e, 0);
    out(L"EnumFontFamiliesEx: %d famílias", e.families);
    for (int i = 0; e.names[i]; ++i)
        out(L"  \"%ls\": %ls", e.names[i], e.found[i] ? L"enumerada" : L"ausente");
    ReleaseDC(NULL, dc);
}

static LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        static const wchar_t *faces[] = {L"Arial", L"Times New Roman", L"Courier New", NULL};
        int y = 16;
        for (int i = 0; faces[i]; ++i) {
            HFONT f = CreateFontW(-20, 0, 0, 0, i == 0 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH, faces[i]);
            HGDIOBJ old = SelectObject(dc, f);
            wchar_t got[LF_FACESIZE] = L"";
            GetTextFaceW(dc, LF_FACESIZE, got);
            wchar_t label[160];
            _snwprintf(label, 159, L"%ls (GetTextFace: %ls)", faces[i], got);
            label[159] = 0;
            SetTextColor(dc, RGB(0x80, 0x80, 0x80));
            TextOutW(dc, 16, y, label, (int)wcslen(label));
            SetTextColor(dc, RGB(0, 0, 0));
            TextOutW(dc, 16, y + 26, kLine, (int)wcslen(kLine));
            SelectObject(dc, old);
            DeleteObject(f);
            /* The rows start at 16, 86 and 156, each with its sample 26 pixels below the label,
               and the closing line lands at 226. */
            y += 70;
        }
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0xC0, 0x20, 0x20));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, 16, y, NULL);
        LineTo(dc, r.right - 16, y);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        EndPaint(w, &ps);
        /* The marker comes after EndPaint(), so whoever waits for it finds the drawing calls done;
           each later paint writes it again. */
        write_bytes(L"pintado", "1\n", 2);
        return 0;
    }
    case WM_TIMER: {
        static int ticks;
        /* Ticks are set 200 ms apart, so 600 of them make 120 s. ticks goes up only while "fechar"
           is absent, as || stops at a true left side. */
        if (GetFileAttributesW(L"fechar") != INVALID_FILE_ATTRIBUTES || ++ticks > 600)
            DestroyWindow(w);
        return 0;
    }
    case WM_DESTROY:
        /* DestroyWindow() leads here; the quit message makes GetMessageW() in wmain() return 0,
           which ends the loop. */
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

int wmain(void)
{
    report = _wfopen(L"fontes.txt", L"wb");
    if (!report)
        return 2;
    int ok = write_line(L"relatório-ação.txt", CP_UTF8);
    ok &= write_line(L"acentos-ansi.txt", CP_ACP);
    out(L"linha: %ls", kLine);
    report_fonts();
    /* Closed before the window exists, so fontes.txt is finished by the time "pintado" appears;
       window_proc() must not call out(). */
    fclose(report);

    WNDCLASSW wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = L"R20WineCheck";
    if (!RegisterClassW(&wc))
        return 3;
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Relatório — verificação do Wine",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 1000, 320, NULL, NULL,
                             wc.hInstance, NULL);
    if (!w)
        return 4;
    SetTimer(w, 1, 200, NULL);
    MSG msg;
    /* The test for > 0 also ends the loop on -1, the error result of GetMessageW(). */
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    /* 1 stands for a failure in one of the two accented files; 2, 3 and 4 above stand for the
       report, the window class and the window. */
    return ok ? 0 : 1;
}
