/*
 * Wraps an item under a key, and finds the item beneath such wrappers.
 */
#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch {

TranscriptItem TranscriptItem::once(std::string key, TranscriptItem item) {
    return Once{std::move(key), std::make_shared<const TranscriptItem>(std::move(item))};
}

const TranscriptItem& TranscriptItem::unwrapped() const {
    const TranscriptItem* item = this;
    while (const Once* once = item->as<Once>()) {
        // A wrapper holding no item is returned itself, which avoids dereferencing null.
        if (!once->item) {
            break;
        }
        item = once->item.get();
    }
    return *item;
}

}  // namespace brimlatch
