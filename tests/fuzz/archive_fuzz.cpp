// CArchive reading: values, counts, texts, objects (the platform's serialisable classes and
// one of this program's own) and the containers' Serialize, in an order the input picks.
// Objects handed out are deleted afterwards (each once, however often they are referred to).
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/archive.h"
#include "base/collections.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "fuzz_support.h"

// The class is outside the anonymous namespace: its typed extraction operator, which this
// program does not call, then has external linkage and is no unused function.
namespace archivefuzz {

// A class of the program that refers to another object (back references, cycles).
class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    LONG m_value = 0;
    CString m_text;
    CObject* m_pOther = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << m_value << m_text << m_pOther;
        else ar >> m_value >> m_text >> m_pOther;
    }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, 1 | VERSIONABLE_SCHEMA)

}  // namespace archivefuzz

namespace {

using archivefuzz::CFuzzNode;

// The objects a container (or a node) refers to.
void AppendEntries(CObject* p, std::vector<CObject*>& out) {
    if (auto* a = dynamic_cast<CObArray*>(p)) {
        for (INT_PTR i = 0; i < a->GetSize(); ++i) out.push_back(a->GetAt(i));
    } else if (auto* l = dynamic_cast<CObList*>(p)) {
        for (POSITION pos = l->GetHeadPosition(); pos;) out.push_back(l->GetNext(pos));
    } else if (auto* m = dynamic_cast<CMapStringToOb*>(p)) {
        for (POSITION pos = m->GetStartPosition(); pos;) {
            CString k;
            CObject* v;
            m->GetNextAssoc(pos, k, v);
            out.push_back(v);
        }
    } else if (auto* w = dynamic_cast<CMapWordToOb*>(p)) {
        for (POSITION pos = w->GetStartPosition(); pos;) {
            WORD k;
            CObject* v;
            w->GetNextAssoc(pos, k, v);
            out.push_back(v);
        }
    } else if (auto* n = dynamic_cast<CFuzzNode*>(p)) {
        out.push_back(n->m_pOther);
    }
}

// Every object reachable from the roots, each once.
void DeleteGraph(std::vector<CObject*> pending) {
    std::unordered_set<CObject*> seen;
    while (!pending.empty()) {
        CObject* p = pending.back();
        pending.pop_back();
        if (p != nullptr && seen.insert(p).second) AppendEntries(p, pending);
    }
    for (CObject* p : seen) delete p;
}

}  // namespace

// Moves the entries of the containers read on the stack into roots (and empties them).
struct Containers {
    CObArray array;
    CObList list;
    CMapStringToOb map;
    CMapWordToOb words;
    void Harvest(std::vector<CObject*>& roots) {
        for (CObject* c : std::initializer_list<CObject*>{&array, &list, &map, &words}) AppendEntries(c, roots);
        array.RemoveAll();
        list.RemoveAll();
        map.RemoveAll();
        words.RemoveAll();
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first bytes choose the reads (up to 8), the rest is the archive.
    const size_t nOps = std::min<size_t>(data[0] % 8 + 1, size - 1);
    const uint8_t* ops = data + 1;
    std::vector<BYTE> bytes(data + 1 + nOps, data + size);
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    std::vector<CObject*> roots;
    Containers c;
    try {
        CArchive ar(&file, CArchive::load, nOps ? 128 + (ops[0] & 0x7F) * 8 : 4096);
        for (size_t i = 0; i < nOps; ++i) {
            switch (ops[i] % 16) {
                case 0: roots.push_back(ar.ReadObject(nullptr)); break;
                case 1: roots.push_back(ar.ReadObject(RUNTIME_CLASS(CObArray))); break;
                case 2: { CString s; ar >> s; break; }
                case 3: { CStringA s; ar >> s; break; }
                case 4: ar.ReadCount(); break;
                case 5: { LONGLONG n; double d; WORD w; ar >> n >> d >> w; break; }
                case 6: c.array.Serialize(ar); break;
                case 7: c.list.Serialize(ar); break;
                case 8: c.map.Serialize(ar); break;
                case 9: c.words.Serialize(ar); break;
                case 10: { CStringArray a; a.Serialize(ar); break; }
                case 11: { CStringList l; l.Serialize(ar); break; }
                case 12: { CMapStringToString m; m.Serialize(ar); break; }
                case 13: { CByteArray a; a.Serialize(ar); CDWordArray d; d.Serialize(ar); break; }
                case 14: { UINT schema = 0; ar.ReadClass(nullptr, &schema); break; }
                default: { BYTE buf[64]; ar.Read(buf, ops[i] % 64); break; }
            }
            c.Harvest(roots);
        }
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
    c.Harvest(roots);
    DeleteGraph(roots);
    return 0;
}
