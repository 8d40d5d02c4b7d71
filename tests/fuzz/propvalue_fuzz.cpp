// The MAPI store's stored values: a message tree, a message head (what contents tables read)
// and a property list as the store keeps them, and each stored property decoded into an
// SPropValue (as stored and, for texts, as the other text type). What decodes is encoded
// again and must give the same bytes; the head of a tree that decodes must read back.
#include <cstdlib>
#include <vector>

#include "mapi/core.h"
#include "mapi/mapialloc.h"
#include "fuzz_support.h"

using namespace orv::mapi::core;

namespace {

void DecodeAll(const PropMap& props) {
    for (const auto& [id, prop] : props) {
        const ULONG type = PROP_TYPE(prop.tag);
        const ULONG mv = type & MV_FLAG;
        for (ULONG want : {static_cast<ULONG>(PT_UNSPECIFIED), PT_STRING8 | mv, PT_UNICODE | mv, type ^ MV_FLAG}) {
            void* root = nullptr;
            if (FAILED(MAPIAllocateBuffer(sizeof(SPropValue), &root))) continue;
            DecodeProp(prop, want, root, *static_cast<SPropValue*>(root));
            MAPIFreeBuffer(root);
        }
    }
}

void DecodeMessageTree(const MessageData& m) {
    DecodeAll(m.props);
    for (const auto& r : m.recips) DecodeAll(r.props);
    for (const auto& [num, a] : m.attachs) {
        DecodeAll(a.props);
        for (const auto& e : a.embedded) DecodeMessageTree(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<BYTE> bytes(data, data + size);
    MessageData message;
    if (DecodeMessage(bytes, message)) {
        DecodeMessageTree(message);
        MessageData again;
        const std::vector<BYTE> encoded = EncodeMessage(message);
        if (encoded.size() != EncodedMessageSize(message) || !DecodeMessage(encoded, again) ||
            again.props != message.props)
            std::abort();
        const std::vector<BYTE> head = EncodeMessageHead(message, bytes.size());
        MessageHead back;
        if (!DecodeMessageHead(head.data(), head.size(), PropIdSet{}, back)) std::abort();
    }
    // The input as a head: all its properties, and two of them (a table's columns).
    MessageHead head;
    if (DecodeMessageHead(data, size, PropIdSet{}, head)) DecodeAll(head.props);
    DecodeMessageHead(data, size, PropIdSet{false, {0x0037, 0x0E07}}, head);
    PropMap props;
    if (DecodePropMap(bytes, props)) {
        DecodeAll(props);
        PropMap again;
        if (!DecodePropMap(EncodePropMap(props), again) || again != props) std::abort();
    }
    // The input as one property: a tag, then the value's bytes.
    if (size >= 4) {
        Prop p;
        p.tag = ULONG(data[0]) | ULONG(data[1]) << 8 | ULONG(data[2]) << 16 | ULONG(data[3]) << 24;
        p.data.assign(data + 4, data + size);
        PropMap one{{PROP_ID(p.tag), p}};
        DecodeAll(one);
    }
    return 0;
}
