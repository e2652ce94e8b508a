#include "outbox/SmtpConversation.h"

#include <gtest/gtest.h>

namespace {

using Event = SmtpConversation::Event;

// A conversation as libcurl trades it: lines we send start with ">".
struct Script {
    const char* name;
    std::vector<const char*> lines;
    Event lastEvent;
    bool startTls, login, encrypted;
    const char* awaiting;
};

class SmtpConversationTest : public testing::TestWithParam<Script> {};

TEST_P(SmtpConversationTest, ReadsOffersEncryptionAndTheAwaitedReply) {
    const Script& s = GetParam();
    SmtpConversation c;
    c.reset(false);
    Event last = Event::None;
    for (const char* line : s.lines) {
        if (line[0] == '>')
            c.sent(QByteArrayView(line + 1));
        else
            last = c.received(QByteArrayView(line));
    }
    EXPECT_EQ(last, s.lastEvent);
    EXPECT_EQ(c.offersStartTls(), s.startTls);
    EXPECT_EQ(c.offersLogin(), s.login);
    EXPECT_EQ(c.encrypted(), s.encrypted);
    EXPECT_EQ(c.awaiting(), QLatin1String(s.awaiting));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SmtpConversationTest,
    testing::Values(
        Script{"Greeting", {"220 mx ESMTP\r\n"}, Event::None, false, false, false, "greeting"},
        Script{"OffersOnTheLastLine",
               {"220 mx\r\n", ">EHLO me\r\n", "250-mx\r\n", "250-STARTTLS\r\n",
                "250 AUTH PLAIN LOGIN\r\n"},
               Event::Offers,
               true,
               true,
               false,
               "EHLO"},
        Script{"AuthWithAnEqualsSign",
               {">EHLO me\r\n", "250-mx\r\n", "250 AUTH=LOGIN\r\n"},
               Event::Offers,
               false,
               true,
               false,
               "EHLO"},
        Script{"OffersAfterStartTlsReplaceTheFirst",
               {">EHLO me\r\n", "250-mx\r\n", "250 STARTTLS\r\n", ">STARTTLS\r\n",
                "220 go ahead\r\n", ">EHLO me\r\n", "250-mx\r\n", "250 AUTH PLAIN\r\n"},
               Event::Offers,
               false,
               true,
               true,
               "EHLO"},
        Script{"StartTlsRefused",
               {">EHLO me\r\n", "250-mx\r\n", "250-STARTTLS\r\n", "250 AUTH PLAIN\r\n",
                ">STARTTLS\r\n", "454 TLS not available\r\n"},
               Event::StartTlsRefused,
               true,
               true,
               false,
               "STARTTLS"},
        // The lines of a login never name what is awaited: they hold the
        // user name and password.
        Script{"LoginLinesNameNothing",
               {">EHLO me\r\n", "250 AUTH LOGIN\r\n", ">AUTH LOGIN\r\n", "334 VXNlcm5hbWU6\r\n",
                ">c2VuZGVy\r\n", "334 UGFzc3dvcmQ6\r\n", ">czNjcjN0\r\n"},
               Event::None,
               false,
               true,
               false,
               "AUTH"},
        Script{"TheReplyAfterTheData",
               {">MAIL FROM:<a@b.c>\r\n", "250 ok\r\n", ">RCPT TO:<d@e.f>\r\n", "250 ok\r\n",
                ">DATA\r\n", "354 go on\r\n"},
               Event::None,
               false,
               false,
               false,
               "end of data"}),
    [](const testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(SmtpConversationRefusals, EachRefusedRecipientIsKeptWithItsReplyForOneMessage) {
    SmtpConversation c;
    c.reset(true);
    for (const char* line : {">MAIL FROM:<a@b.c>", "250 ok", ">RCPT TO:<ok@e.f>", "250 ok",
                             ">RCPT TO:<gone@e.f>", "550 5.1.1 No such user", ">RCPT TO:<full@e.f>",
                             "452-4.2.2 Mailbox full", "452 4.2.2 try later"})
        line[0] == '>' ? c.sent(QByteArrayView(line + 1)) : void(c.received(QByteArrayView(line)));
    ASSERT_EQ(c.refusals().size(), 2);
    EXPECT_EQ(c.refusals()[0].address, QStringLiteral("gone@e.f"));
    EXPECT_EQ(c.refusals()[0].reply, QStringLiteral("550 5.1.1 No such user"));
    EXPECT_EQ(c.refusals()[1].address, QStringLiteral("full@e.f"));
    EXPECT_EQ(c.refusals()[1].reply, QStringLiteral("452 4.2.2 try later"));
    // The next message starts with none.
    c.sent("MAIL FROM:<a@b.c>");
    EXPECT_TRUE(c.refusals().isEmpty());
}

} // namespace
