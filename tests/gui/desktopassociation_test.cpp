/*
 * Checks the text that ties file types to the program on a freedesktop desktop: the Exec value of
 * a desktop entry, the MIME type of an extension and the edited list of default applications. The
 * functions tested take strings and return strings, so the tests are tables of input and expected
 * output and touch no files. Where a whole file's text is edited, the whole result is compared, so
 * a change to an unrelated line fails too.
 */
#include "gui/desktopassociation.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopAssociation, ExecValue_quotesTheProgramOnlyWhereDesktopEntryRulesAskForIt)
{
    struct Case {
        const char* name;
        QString program;
        QString exec;
    };
    // Quoted values are escaped twice, once for the quotes and once for the entry's string type. A
    // backslash thus becomes two and then four, and a dollar sign gets one backslash and then a
    // second. A percent sign is doubled but does not call for quotes by itself. The newline and
    // tab are real characters in the program path, while the raw string expects them as \n and \t.
    const Case cases[] = {
        { "plain_unquoted", "/usr/bin/quorvin", "/usr/bin/quorvin %f" },
        { "harmlessPunctuation_unquoted", "/opt/q-1.3_x+y,z=1@2/quorvin",
            "/opt/q-1.3_x+y,z=1@2/quorvin %f" },
        { "percent_doubledUnquoted", "/opt/100%f/quorvin", "/opt/100%%f/quorvin %f" },
        { "spaces", "/opt/My Tools/quorvin", R"("/opt/My Tools/quorvin" %f)" },
        { "doubleQuote", R"(/opt/a"b/quorvin)", R"("/opt/a\\"b/quorvin" %f)" },
        { "backslash", R"(/opt/a\b/quorvin)", R"("/opt/a\\\\b/quorvin" %f)" },
        { "dollar", "/opt/$HOME/quorvin", R"("/opt/\\$HOME/quorvin" %f)" },
        { "backtick", "/opt/`id`/quorvin", R"("/opt/\\`id\\`/quorvin" %f)" },
        { "percentQuoted", "/opt/100% sure/quorvin", R"("/opt/100%% sure/quorvin" %f)" },
        { "singleQuote", "/opt/it's/quorvin", R"("/opt/it's/quorvin" %f)" },
        { "newlineAndTab", "/opt/a\nb\tc/quorvin", R"("/opt/a\nb\tc/quorvin" %f)" },
        { "tilde", "/opt/~q/quorvin", R"("/opt/~q/quorvin" %f)" },
        { "shellOperators", "/opt/a&b|c;d<e>f/quorvin", R"("/opt/a&b|c;d<e>f/quorvin" %f)" },
        { "globAndComment", "/opt/a*b?c#d(e)/quorvin", R"("/opt/a*b?c#d(e)/quorvin" %f)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopAssociation::ExecValue(c.program), c.exec);
    }
}

TEST(DesktopAssociation, MimeTypeOf_knowsSfvAndParInAnyCase)
{
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".SFV"), "text/x-sfv");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".sfv"), "text/x-sfv");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".PaR"), "application/x-par");
    // An unknown extension, or one without its dot, gives an empty string.
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".CHK"), "");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf("SFV"), "");
}

TEST(DesktopAssociation, WithDefault_setsOursFirstAndKeepsEverythingElse)
{
    struct Case {
        const char* name;
        QString before;
        QString after;
    };
    const QString ours = "text/x-sfv=quorvin.desktop;";
    // A new entry goes behind the section's last entry and before the blank line that follows it,
    // or right under the heading if there is none, ahead of any comment. A missing section is
    // added at the end after a blank line, even if the text had no final newline. An existing
    // entry is rewritten in place: blanks around the equals sign go, the closing semicolon is
    // added, and our name moves to the front, so other;quorvin becomes quorvin;other.
    const Case cases[] = {
        { "noFile", "", "[Default Applications]\n" + ours + "\n" },
        { "otherSectionsOnly_appended", "[Added Associations]\ntext/plain=gedit.desktop;",
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours
                + "\n" },
        { "otherDefaultsKept_oursAfterThem",
            "[Default Applications]\ntext/plain=gedit.desktop;\n\n[Added Associations]\nx/y=z;\n",
            "[Default Applications]\ntext/plain=gedit.desktop;\n" + ours
                + "\n\n[Added Associations]\nx/y=z;\n" },
        { "earlierHandler_keptBehindOurs",
            "[Default Applications]\ntext/x-sfv = other.desktop;third.desktop\n",
            "[Default Applications]\ntext/x-sfv=quorvin.desktop;other.desktop;third.desktop;\n" },
        { "alreadyOurs_notRepeated",
            "[Default Applications]\ntext/x-sfv=other.desktop;quorvin.desktop;\n",
            "[Default Applications]\n" + ours.chopped(1) + ";other.desktop;\n" },
        { "sameKeyInOtherSection_untouched",
            "[Added Associations]\ntext/x-sfv=other.desktop;\n[Default Applications]\n",
            "[Added Associations]\ntext/x-sfv=other.desktop;\n[Default Applications]\n" + ours
                + "\n" },
        { "commentsKept", "# mine\n[Default Applications]\n# keep\n",
            "# mine\n[Default Applications]\n" + ours + "\n# keep\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            DesktopAssociation::WithDefault(c.before, "text/x-sfv", "quorvin.desktop"), c.after);
    }
}

} // namespace
