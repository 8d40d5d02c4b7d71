#include "demo_outlook.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/textconv.h"

namespace orvdemo {

namespace {

std::function<void(const std::string&)>& Reporter() {
    static std::function<void(const std::string&)> fail;
    return fail;
}

void Report(const std::string& text) {
    if (Reporter()) Reporter()(text);
}

constexpr std::chrono::sys_days kOleEpoch = std::chrono::year{1899} / 12 / 30;

_variant_t Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<_variant_t> args, bool* ok) {
    _variant_t result;
    *ok = false;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) {
        Report("no member " + orv::WideToUtf8(name));
        return result;
    }
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), isPut ? &put : nullptr, UINT(raw.size()), isPut ? 1u : 0u};
    EXCEPINFO info{};
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, isPut ? nullptr : &out, &info, nullptr);
    result.Attach(out);
    if (FAILED(hr)) {
        Report(orv::WideToUtf8(name) + ": " + (info.bstrDescription ? orv::WideToUtf8(info.bstrDescription) : ""));
        result.Clear();
    } else {
        *ok = true;
    }
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    return result;
}

}  // namespace

void SetFailureReporter(std::function<void(const std::string&)> fail) { Reporter() = std::move(fail); }

_variant_t Obj::Get(const wchar_t* name, std::vector<_variant_t> args) const {
    bool ok = false;
    return Invoke(m_p, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &ok);
}

Obj Obj::Object(const wchar_t* name, std::vector<_variant_t> args) const {
    _variant_t v = Get(name, std::move(args));
    if (v.vt != VT_DISPATCH || !v.pdispVal) return Obj();
    v.pdispVal->AddRef();
    return Obj(v.pdispVal);
}

std::wstring Obj::Text(const wchar_t* name) const {
    _variant_t v = Get(name);
    return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring();
}

void Obj::Put(const wchar_t* name, _variant_t value) const {
    bool ok = false;
    Invoke(m_p, name, DISPATCH_PROPERTYPUT, {std::move(value)}, &ok);
}

bool Obj::Call(const wchar_t* name, std::vector<_variant_t> args) const {
    bool ok = false;
    Invoke(m_p, name, DISPATCH_METHOD, std::move(args), &ok);
    return ok;
}

double OleDate(int year, int month, int day, int hour, int minute) {
    const std::chrono::sys_days d = std::chrono::year{year} / month / day;
    return double((d - kOleEpoch).count()) + (hour * 60 + minute) / 1440.0;
}

std::string OleDateText(double date) {
    if (date >= OleDate(4500, 1, 1)) return "";
    const auto seconds = std::chrono::seconds(std::llround(date * 86400.0));
    const auto when = std::chrono::sys_seconds(kOleEpoch) + seconds;
    const auto day = std::chrono::floor<std::chrono::days>(when);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss time(when - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), long(time.hours().count()), long(time.minutes().count()),
                  long(time.seconds().count()));
    return text;
}

}  // namespace orvdemo
