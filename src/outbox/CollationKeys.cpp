/*
 * Builds collation sort keys for many texts in one byte buffer and ranks them. The constructor
 * opens an ICU collator for the locale, or none for the C locale or when setup fails. add appends
 * each key to m_keys and records its end in m_ends, so key(i) runs from the previous end to its
 * own. ranks sorts references to every key with a byte-wise radix quicksort and gives equal keys
 * one rank.
 */
#include "outbox/CollationKeys.h"

#include <QString>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace {

bool isAscii(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

CollationKeys::CollationKeys(const QLocale& locale, qsizetype expected) {
    // About 24 key bytes per expected text, so most calls to add do not reallocate.
    m_keys.reserve(expected * 24);
    m_ends.reserve(size_t(expected));
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale.name().toLatin1().constData(), &status);
    // Secondary strength: case is ignored, accents are not.
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    // status gathers the open and every attribute call; any failure drops the collator, and add
    // then folds case as for the C locale.
    if (U_FAILURE(status)) {
        ucol_close(m_collator);
        m_collator = nullptr;
    }
}

CollationKeys::~CollationKeys() {
    if (m_collator)
        ucol_close(m_collator);
}

int CollationKeys::add(QByteArrayView utf8) {
    const bool ascii = isAscii(utf8);
    if (!m_collator) {
        // Folding changes nothing in ASCII but A to Z.
        if (ascii) {
            const qsizetype at = m_keys.size();
            m_keys.append(utf8);
            for (char* c = m_keys.data() + at; c != m_keys.data() + m_keys.size(); ++c) {
                if (*c >= 'A' && *c <= 'Z')
                    *c = char(*c + ('a' - 'A'));
            }
        } else {
            // Other texts are case-folded through QString and stored as UTF-8.
            m_keys.append(QString::fromUtf8(utf8).toCaseFolded().toUtf8());
        }
    } else {
        QString converted;
        const UChar* text;
        qsizetype length = utf8.size();
        if (ascii) {
            // Each ASCII byte is already its own UTF-16 unit, so widening gives ICU its text
            // without decoding; m_wide is reused across calls.
            m_wide.assign(utf8.begin(), utf8.end());
            text = reinterpret_cast<const UChar*>(m_wide.data());
        } else {
            converted = QString::fromUtf8(utf8);
            text = reinterpret_cast<const UChar*>(converted.utf16());
            // From here the length counts UTF-16 units, not bytes.
            length = converted.size();
        }
        const qsizetype at = m_keys.size();
        // A first guess: 10 units give 46 bytes. When ICU reports a larger need, the loop grows to
        // exactly that and asks again.
        qsizetype room = 3 * length + 16;
        for (;;) {
            m_keys.resize(at + room);
            const int32_t needed =
                ucol_getSortKey(m_collator, text, int32_t(length),
                                reinterpret_cast<uint8_t*>(m_keys.data() + at), int32_t(room));
            if (needed <= room) {
                // needed includes the closing zero; qMax keeps an empty result from going
                // negative.
                m_keys.resize(at + qMax(0, needed - 1)); // less its closing zero
                break;
            }
            room = needed;
        }
    }
    m_ends.push_back(m_keys.size());
    // Indexes follow the order of add calls.
    return int(m_ends.size()) - 1;
}

QByteArrayView CollationKeys::key(int i) const {
    const qsizetype from = i > 0 ? m_ends[size_t(i - 1)] : 0;
    return QByteArrayView(m_keys.constData() + from, m_ends[size_t(i)] - from);
}

namespace {

// A key being sorted: where it is, so the sort reads it without a lookup.
struct Ref {
    const uchar* data;
    qsizetype size;
    int index;
};

int byteAt(const Ref& key, qsizetype depth) {
    // -1 marks a key that ended before depth, so it comes before any byte value.
    return depth < key.size ? key.data[depth] : -1;
}

bool less(const Ref& a, const Ref& b) {
    const int order = std::memcmp(a.data, b.data, size_t(qMin(a.size, b.size)));
    // On an equal common prefix the shorter key comes first: "ab" before "abc".
    return order != 0 ? order < 0 : a.size < b.size;
}

// A three-way radix quicksort: keys that share a long prefix (subjects made
// from one pattern) have each byte of it looked at once per partition, not
// again in every comparison.  The larger part loops and the smaller ones
// recurse, so the stack stays shallow.
void sortKeys(Ref* keys, qsizetype n, qsizetype depth) {
    while (n > 1) {
        if (n < 12) {
            std::sort(keys, keys + n, less);
            return;
        }
        // The pivot is the byte at depth of the middle key.
        const int pivot = byteAt(keys[n / 2], depth);
        qsizetype below = 0, i = 0, above = n;
        // Afterwards bytes below the pivot fill [0, below), equal ones [below, above) and greater
        // ones [above, n).
        while (i < above) {
            const int b = byteAt(keys[i], depth);
            if (b < pivot)
                std::swap(keys[below++], keys[i++]);
            else if (b > pivot)
                std::swap(keys[i], keys[--above]);
            else
                ++i;
        }
        const qsizetype higher = n - above;
        // Keys that ended at this depth are equal: nothing more to order.
        const qsizetype equal = pivot < 0 ? 0 : above - below;
        // The largest part stays in the loop and the other two recurse; the equal part goes one
        // byte deeper because its keys agree through depth.
        if (below >= equal && below >= higher) {
            sortKeys(keys + below, equal, depth + 1);
            sortKeys(keys + above, higher, depth);
            n = below;
        } else if (equal >= higher) {
            sortKeys(keys, below, depth);
            sortKeys(keys + above, higher, depth);
            keys += below;
            n = equal;
            ++depth;
        } else {
            sortKeys(keys, below, depth);
            sortKeys(keys + below, equal, depth + 1);
            keys += above;
            n = higher;
        }
    }
}

} // namespace

std::vector<int> CollationKeys::ranks() const {
    std::vector<Ref> order;
    order.reserve(m_ends.size());
    for (int i = 0; i < int(m_ends.size()); ++i) {
        const QByteArrayView k = key(i);
        order.push_back({reinterpret_cast<const uchar*>(k.data()), k.size(), i});
    }
    sortKeys(order.data(), qsizetype(order.size()), 0);
    std::vector<int> rank(order.size());
    int r = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // The rank rises only where a key is strictly greater than the one before: sorted keys a,
        // a, b get 0, 0, 1.
        if (k > 0 && less(order[k - 1], order[k]))
            ++r;
        // Stored at the key's add index, not at its sorted place.
        rank[size_t(order[k].index)] = r;
    }
    return rank;
}
