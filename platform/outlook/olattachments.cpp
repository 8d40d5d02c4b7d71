// Attachments of an item: listed, added from a file, removed.
#include <fstream>
#include <iterator>

#include "outlook/olitem.h"

namespace orv::outlook {

HRESULT ReadAttachments(IMessage* m, std::vector<AttachRow>& out) {
    IMAPITable* t = nullptr;
    HRESULT hr = m->GetAttachmentTable(MAPI_UNICODE, &t);
    if (FAILED(hr)) return Fail(hr, L"The attachments could not be read.");
    SizedSPropTagArray(6, cols) = {6, {PR_ATTACH_NUM, PR_ATTACH_LONG_FILENAME_W, PR_DISPLAY_NAME_W, PR_ATTACH_METHOD,
                                       PR_ATTACH_SIZE, PR_ATTACH_LONG_PATHNAME_W}};
    LPSRowSet rows = nullptr;
    hr = HrQueryAllRows(t, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows);
    t->Release();
    if (FAILED(hr)) return Fail(hr, L"The attachments could not be read.");
    for (ULONG i = 0; i < rows->cRows; ++i) {
        const SPropValue* v = rows->aRow[i].lpProps;
        AttachRow a;
        if (v[0].ulPropTag == PR_ATTACH_NUM) a.num = v[0].Value.l;
        if (v[1].ulPropTag == PR_ATTACH_LONG_FILENAME_W) a.fileName = v[1].Value.lpszW;
        if (v[2].ulPropTag == PR_DISPLAY_NAME_W) a.displayName = v[2].Value.lpszW;
        if (v[3].ulPropTag == PR_ATTACH_METHOD) a.method = v[3].Value.l;
        if (v[4].ulPropTag == PR_ATTACH_SIZE) a.size = v[4].Value.l;
        if (v[5].ulPropTag == PR_ATTACH_LONG_PATHNAME_W) a.path = v[5].Value.lpszW;
        if (a.displayName.empty()) a.displayName = a.fileName;
        out.push_back(a);
    }
    FreeProws(rows);
    return S_OK;
}

namespace {

class AttachmentObj final : public ItemPartObj {
public:
    AttachmentObj(AppRef app, ItemObj* item, AttachRow row, LONG index)
        : ItemPartObj(std::move(app), item), m_row(std::move(row)), m_index(index) {}

protected:
    const IID& PrimaryIid() const override { return IID_Attachments; }
    std::vector<Member> Members() const override {
        return {{L"DisplayName", 0x3001}, {L"FileName", 0x3704}, {L"Index", 0x5B}, {L"PathName", 0x3708},
                {L"Position", 0x72},      {L"Type", 0x3705},     {L"Size", 0xE20}, {L"Delete", 0x69},
                {L"Parent", 0xF001},      {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
        switch (id) {
            case 0x3001: return PutString(r, m_row.displayName);
            case 0x3704: return PutString(r, m_row.fileName);
            case 0x5B: return PutLong(r, m_index);
            case 0x3708: return PutString(r, m_row.path);
            case 0x72: return PutLong(r, 0);
            case 0x3705: return PutLong(r, m_row.method == ATTACH_BY_VALUE ? 1 : m_row.method);
            case 0xE20: return PutLong(r, m_row.size);
            case 0xF00A: return PutLong(r, 5);  // olAttachment
            case 0xF001: return PutItem(r);
            case 0x69: {
                HRESULT hr = m_item->Msg()->DeleteAttach(static_cast<ULONG>(m_row.num), 0, nullptr, 0);
                if (FAILED(hr)) return Fail(hr, L"The attachment could not be deleted.");
                m_item->Changed();
                return S_OK;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    AttachRow m_row;
    LONG m_index;
};

class AttachmentsObj final : public ItemPartObj {
public:
    AttachmentsObj(AppRef app, ItemObj* item) : ItemPartObj(std::move(app), item) {}

protected:
    const IID& PrimaryIid() const override { return IID_Attachments; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Add", 0x65}, {L"Remove", 0x54}, {L"Parent", 0xF001},
                {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        std::vector<AttachRow> rows;
        if (FAILED(hr = ReadAttachments(m_item->Msg(), rows))) return hr;
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(rows.size()));
            case 0x51:
            case 0x54: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                if (i < 1 || static_cast<size_t>(i) > rows.size()) return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                if (id == 0x51) return PutObject(r, new AttachmentObj(m_app, m_item, rows[i - 1], i));
                hr = m_item->Msg()->DeleteAttach(static_cast<ULONG>(rows[i - 1].num), 0, nullptr, 0);
                if (FAILED(hr)) return Fail(hr, L"The attachment could not be removed.");
                m_item->Changed();
                return S_OK;
            }
            case 0x65: {
                // Add(Source path, Type, Position, DisplayName): a file attached by value.
                if (FAILED(hr = NeedArgs(a, 1, 4))) return hr;
                std::wstring path, display;
                if (FAILED(hr = a.String(0, path))) return hr;
                if (a.Has(3) && FAILED(hr = a.String(3, display))) return hr;
                std::string narrow(path.begin(), path.end());
                std::ifstream in(narrow, std::ios::binary);
                if (!in) return Fail(MAPI_E_NOT_FOUND, L"Cannot find the file " + path + L".");
                std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::wstring file = path.substr(path.find_last_of(L"/\\") == std::wstring::npos ? 0 : path.find_last_of(L"/\\") + 1);
                if (display.empty()) display = file;
                ULONG num = 0;
                IAttach* att = nullptr;
                if (FAILED(hr = m_item->Msg()->CreateAttach(nullptr, 0, &num, &att)))
                    return Fail(hr, L"The attachment could not be added.");
                Releaser rel{att};
                SPropValue v[5]{};
                v[0].ulPropTag = PR_ATTACH_METHOD;
                v[0].Value.l = ATTACH_BY_VALUE;
                v[1].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
                v[1].Value.lpszW = file.data();
                v[2].ulPropTag = PR_ATTACH_FILENAME_W;
                v[2].Value.lpszW = file.data();
                v[3].ulPropTag = PR_DISPLAY_NAME_W;
                v[3].Value.lpszW = display.data();
                v[4].ulPropTag = PR_ATTACH_DATA_BIN;
                v[4].Value.bin.cb = static_cast<ULONG>(data.size());
                v[4].Value.bin.lpb = data.data();
                hr = att->SetProps(5, v, nullptr);
                if (SUCCEEDED(hr)) hr = att->SaveChanges(KEEP_OPEN_READWRITE);
                if (FAILED(hr)) return Fail(hr, L"The attachment could not be added.");
                m_item->Changed();
                AttachRow row;
                row.num = static_cast<LONG>(num);
                row.fileName = file;
                row.displayName = display;
                row.method = ATTACH_BY_VALUE;
                row.size = static_cast<LONG>(data.size());
                return PutObject(r, new AttachmentObj(m_app, m_item, row, static_cast<LONG>(rows.size() + 1)));
            }
            case 0xF001: return PutItem(r);
            case 0xF00A: return PutLong(r, 18);  // olAttachments
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
};

}  // namespace

IDispatch* NewAttachments(const AppRef& app, ItemObj* item) { return new AttachmentsObj(app, item); }

}  // namespace orv::outlook
