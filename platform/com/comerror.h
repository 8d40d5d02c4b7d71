// _com_error: the exception that carries a failed HRESULT, and the functions that raise it.
//
// - _com_error(hr, perrinfo, fAddRef): keeps the HRESULT and, optionally, an IErrorInfo; by
//   default it takes over the caller's reference (fAddRef == false), as _com_raise_error
//   does. Copies share the error object (AddRef).
// - Error() is the HRESULT. WCode() is hr - 0x80040200 for 0x80040201..0x8004FFFF (the
//   dispatch error range), else 0.
// - ErrorMessage(): the system text of the HRESULT (FormatMessageW, com/formatmsg.h) without
//   its trailing line break; when the system has none: "IDispatch error #%d" filled with
//   WCode() for the dispatch range, otherwise "Unknown error 0x%0lX" filled with the HRESULT
//   (e.g. "Unknown error 0x80040200"). The text lives as long as the error object.
// - Description(), Source(), HelpFile(), HelpContext(), GUID() read the error information
//   (empty / 0 / GUID_NULL without it). ErrorInfo() returns it AddRef'ed (or NULL).
// - _com_raise_error(hr, perrinfo) throws _com_error(hr, perrinfo) (reference taken over).
//   _com_issue_error(hr) throws without error information. _com_issue_errorex(hr, punk, riid)
//   attaches the calling thread's error information (GetErrorInfo) when punk answers
//   ISupportErrorInfo::InterfaceSupportsErrorInfo(riid) with S_OK.
#pragma once

#include <string>

#include "com/errorinfo.h"

class _bstr_t;

class ORV_PLATFORM_API _com_error {
public:
    explicit _com_error(HRESULT hr, IErrorInfo* perrinfo = nullptr, bool fAddRef = false) noexcept;
    _com_error(const _com_error& that) noexcept;
    _com_error& operator=(const _com_error& that) noexcept;
    virtual ~_com_error();

    HRESULT Error() const noexcept { return m_hresult; }
    WORD WCode() const noexcept { return HRESULTToWCode(m_hresult); }
    IErrorInfo* ErrorInfo() const noexcept;

    _bstr_t Description() const;
    _bstr_t Source() const;
    _bstr_t HelpFile() const;
    DWORD HelpContext() const noexcept;
    ::GUID GUID() const noexcept;

    const wchar_t* ErrorMessage() const;

    static HRESULT WCodeToHRESULT(WORD wCode) noexcept {
        return static_cast<HRESULT>(0x80040200u + wCode);
    }
    static WORD HRESULTToWCode(HRESULT hr) noexcept {
        auto u = static_cast<std::uint32_t>(hr);
        return (u >= 0x80040200u && u <= 0x8004FFFFu) ? static_cast<WORD>(u - 0x80040200u) : 0;
    }

private:
    HRESULT m_hresult;
    IErrorInfo* m_perrinfo;
    mutable std::wstring m_message;
    mutable bool m_haveMessage = false;
};

[[noreturn]] ORV_PLATFORM_API void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo = nullptr);
[[noreturn]] ORV_PLATFORM_API void _com_issue_error(HRESULT hr);
[[noreturn]] ORV_PLATFORM_API void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid);

#include "com/comstr.h"
