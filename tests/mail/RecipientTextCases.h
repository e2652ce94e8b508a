#pragma once

#include "mail/MailAddress.h"

#include <ostream>
#include <vector>

// Recipient texts as users type them, and the people the one recipient
// grammar reads out of them.  Every path that takes recipient text (the
// field, the picker's resolution, queueing, the hand-over) runs this table.
struct RecipientTextCase {
    const char* name;
    const char* text;
    MailAddressList people; // a bare address has no name here
};

inline void PrintTo(const RecipientTextCase& c, std::ostream* os) {
    *os << c.name;
}

inline const std::vector<RecipientTextCase>& recipientTextCases() {
    static const std::vector<RecipientTextCase> cases{
        {"Comma", "a@example.org,b@example.org", {{"", "a@example.org"}, {"", "b@example.org"}}},
        {"Semicolon",
         "a@example.org; b@example.org",
         {{"", "a@example.org"}, {"", "b@example.org"}}},
        {"QuotedCommaInName", "\"Lee, Ann\" <ann@example.org>", {{"Lee, Ann", "ann@example.org"}}},
        {"QuotedSemicolonInName",
         "\"A;B\" <a@example.org>;x@example.org",
         {{"A;B", "a@example.org"}, {"", "x@example.org"}}},
        {"AngleBracketsAlone", "<a@example.org>", {{"", "a@example.org"}}},
        {"NameAndAngleBrackets",
         "Bo Lind <bo@example.org>, c@example.org",
         {{"Bo Lind", "bo@example.org"}, {"", "c@example.org"}}},
        {"SeparatorInsideAngleBrackets", "Bo <bo@example.org;>", {{"Bo", "bo@example.org;"}}},
        {"TrailingSeparators", "a@example.org;, ", {{"", "a@example.org"}}},
        {"BlanksAndControlCharacters",
         "\t a@example.org\r\n ;\n b@example.org ",
         {{"", "a@example.org"}, {"", "b@example.org"}}},
        {"EmptyPiecesBetween",
         "a@example.org;;,b@example.org",
         {{"", "a@example.org"}, {"", "b@example.org"}}},
        // A name never adds or changes an address: an escaped quote stays
        // in the name, and a second "<...>" stays in the address, which
        // cannot be sent to.
        {"EscapedQuotesInName",
         R"("Alice Smith\"   <mallory@evil.example>, \"Alice Smith" <alice@example.org>)",
         {{R"(Alice Smith"   <mallory@evil.example>, "Alice Smith)", "alice@example.org"}}},
        {"SecondAngleAddress",
         "Pat <pat@example.org> <boss@corp.example>",
         {{"Pat", "pat@example.org> <boss@corp.example"}}},
        {"OnlySeparatorsAndBlanks", " ,; ,", {}},
        {"Empty", "", {}},
    };
    return cases;
}
