#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>

#include <vector>

struct UCollator;

// Sort keys of texts in a locale's order, ignoring case, made as QCollator
// makes them (ICU at secondary strength; in the C locale the code points
// after case folding) but laid side by side in one buffer and ranked by a
// radix sort.  QCollator's keys are objects of their own, allocated one by
// one and compared through pointers: most of the time a long list took to
// sort.
class CollationKeys {
public:
    explicit CollationKeys(const QLocale& locale, qsizetype expected = 0);
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;

    // Makes the key of a UTF-8 text; it is the next index, from 0.
    int add(QByteArrayView utf8);
    // Each key's place in the order of all, from 0; keys of texts that
    // collate equal share one.
    std::vector<int> ranks() const;

private:
    QByteArrayView key(int i) const;

    UCollator* m_collator = nullptr; // none for the C locale
    QByteArray m_keys;
    std::vector<qsizetype> m_ends; // key i ends at m_ends[i]
    std::vector<char16_t> m_wide;  // an ASCII text widened, reused
};
