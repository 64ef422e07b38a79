// The XML helpers that pages read and write the document with, the path check and the id check.
#include "ModalDriver.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/SessionIdCheck.h"

#include <QLineEdit>
#include <QTest>

using namespace vantrel::configuration;
using vantrel::configuration::testing::ModalDriver;

// Checks static ConverterConfiguration functions and the free function CheckSessionId. Where a
// slot has a twin ending in _data, Qt Test runs the twin first and then calls the slot once per
// row; QFETCH finds the columns by the names given to addColumn, so both must agree. The XML cases
// apply a helper to a small document and compare the value returned or the whole serialised
// element, which also exposes a misplaced or duplicated node. An invalid path opens a modal
// message box, so its ModalDriver step must be queued before the blocking call. Each slot builds
// its own document or widgets.
class HelpersTests : public QObject {
    Q_OBJECT
private slots:
    void SetChildText_data();
    void SetChildText();
    void AttributesAndElements();
    void SetKeyedElementReplacesTheValue();
    void ReadChildText_data();
    void ReadChildText();
    void ReadChildBool_data();
    void ReadChildBool();
    void SessionLookupBindsTheId();
    void ValidatePath_data();
    void ValidatePath();
    void ValidatePathBoxWritesBack();
    void SessionIdCheck_data();
    void SessionIdCheck();
};

namespace {

// A literal that does not parse aborts the whole run, since no result after it would mean
// anything. Nodes are only handles into the document, so a caller must keep the returned document
// in a variable for as long as it uses them.
pugi::xml_document Parse(const char* xml) {
    pugi::xml_document document;
    if (!document.load_string(xml)) {
        qFatal("bad fixture");
    }
    return document;
}

// Raw format adds no indentation or line breaks, so the output can be compared with a one-line
// literal.
std::string Xml(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

void HelpersTests::SetChildText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("element found: text set") << "Dir"
                                             << "/b"
                                             << "<S x=\"1\"><Dir>/b</Dir></S>";
    // A leading @ addresses an attribute of the start node instead of a child element.
    QTest::newRow("attribute found: value set") << "@x"
                                                << "2"
                                                << "<S x=\"2\"><Dir>/a</Dir></S>";
    QTest::newRow("missing: element appended") << "Cache"
                                               << "/c"
                                               << "<S x=\"1\"><Dir>/a</Dir><Cache>/c</Cache></S>";
    // Empty text still creates the element, which matters on reading: an element that is present
    // but empty yields empty text, while an absent one yields the default.
    QTest::newRow("missing with empty text: empty element") << "Cache"
                                                            << ""
                                                            << "<S x=\"1\"><Dir>/a</Dir><Cache/></S>";
    // Emptying an element must not remove it.
    QTest::newRow("found, emptied") << "Dir"
                                    << ""
                                    << "<S x=\"1\"><Dir/></S>";
}

void HelpersTests::SetChildText() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto document = Parse("<S x=\"1\"><Dir>/a</Dir></S>");
    // The returned node must be non-null in every row, including the attribute row, where the path
    // names no element.
    const pugi::xml_node result =
        ConverterConfiguration::SetChildText(document.child("S"), path.toStdString(), text.toStdString());
    QVERIFY(result);
    QCOMPARE(QString::fromStdString(Xml(document.child("S"))), expected);
}

void HelpersTests::AttributesAndElements() {
    auto document = Parse("<S a=\"old\"/>");
    pugi::xml_node s = document.child("S");
    // The attribute a already exists, so this must overwrite it; a second attribute of that name
    // would break the comparison.
    ConverterConfiguration::AddAttribute(s, "a", std::string("new"));
    ConverterConfiguration::AddAttribute(s, "Cloak", true);
    ConverterConfiguration::AppendElement(s, "Empty");
    ConverterConfiguration::AppendTextElement(s, "Flag", false);
    // The ampersand goes in unescaped and pugixml escapes it on output. Escaping it beforehand
    // would store the entity as literal text.
    ConverterConfiguration::AppendTextElement(s, "Name", std::string("x & y"));
    // Flag was written as false above, so it is found and rewritten in place, keeping its position
    // between Empty and Name.
    ConverterConfiguration::SetChildText(s, "Flag", true);
    QCOMPARE(QString::fromStdString(Xml(s)),
             QString("<S a=\"new\" Cloak=\"true\"><Empty/><Flag>true</Flag><Name>x &amp; y</Name></S>"));
}

void HelpersTests::SetKeyedElementReplacesTheValue() {
    auto document =
        Parse("<Settings><Setting Key=\"A\" Value=\"1\"/><Other Key=\"B\" Value=\"x\"/></Settings>");
    pugi::xml_node settings = document.child("Settings");
    ConverterConfiguration::SetKeyedElement(settings, "Setting", "A", std::string("2"));
    // Element name and Key must match together. Key B exists only on an Other element, so a new
    // Setting is appended and Other keeps its value x.
    ConverterConfiguration::SetKeyedElement(settings, "Setting", "B", true);
    // A text literal stays text (it would otherwise turn into the bool overload's "true").
    ConverterConfiguration::SetKeyedElement(settings, "Setting", "C", "3");
    QCOMPARE(QString::fromStdString(Xml(settings)),
             QString("<Settings><Setting Key=\"A\" Value=\"2\"/><Other Key=\"B\" Value=\"x\"/>"
                     "<Setting Key=\"B\" Value=\"true\"/><Setting Key=\"C\" Value=\"3\"/></Settings>"));
}

void HelpersTests::ReadChildText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("element") << "Dir"
                             << "/a";
    QTest::newRow("attribute") << "@Server"
                               << "svn://x";
    // An empty element counts as found and gives empty text, not the fallback.
    QTest::newRow("empty element") << "Empty"
                                   << "";
    QTest::newRow("missing gives the default") << "Nope"
                                               << "fallback";
    // A slash steps down one element level.
    QTest::newRow("deeper path") << "Target/Workspace"
                                 << "ws";
}

void HelpersTests::ReadChildText() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    auto document =
        Parse("<S Server=\"svn://x\"><Dir>/a</Dir><Empty/><Target><Workspace>ws</Workspace></Target></S>");
    QCOMPARE(QString::fromStdString(
                 ConverterConfiguration::ReadChildText(document.child("S"), path.toStdString(), "fallback")),
             expected);
    // With no default given, a missing node reads as empty text, so a caller that must tell
    // missing from empty has to pass a default of its own.
    QCOMPARE(ConverterConfiguration::ReadChildText(document.child("S"), "Nope"), std::string());
}

void HelpersTests::ReadChildBool_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << false << true;
    QTest::newRow("TRUE in capitals") << "TRUE" << false << true;
    QTest::newRow("False mixed case") << "False" << false << false;
    // In rows that must throw, the last column is a filler that the test does not compare.
    QTest::newRow("yes is no boolean") << "yes" << true << false;
    QTest::newRow("empty is no boolean") << "" << true << false;
}

void HelpersTests::ReadChildBool() {
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(bool, expected);
    pugi::xml_document document;
    // Built through the pugixml API instead of Parse, so the text in the table needs no XML
    // escaping.
    document.append_child("S").append_child("Flag").text().set(text.toUtf8().constData());
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 ConverterConfiguration::ReadChildBool(document.child("S"), "Flag"));
    } else {
        QCOMPARE(ConverterConfiguration::ReadChildBool(document.child("S"), "Flag"), expected);
    }
    // Runs in the throwing rows too: an unreadable Flag has no influence on a missing element,
    // which gives the caller's default, or false when none is passed.
    QCOMPARE(ConverterConfiguration::ReadChildBool(document.child("S"), "Missing", true), true);
    QCOMPARE(ConverterConfiguration::ReadChildBool(document.child("S"), "Missing"), false);
}

void HelpersTests::SessionLookupBindsTheId() {
    // The first id contains an apostrophe. Pasted between single quotes in an XPath expression it
    // would end the literal after the a, and the lookup would fail.
    auto document = Parse("<Migration><VC><Sessions><Session Id=\"a'b\"/><Session Id=\"x\"/></Sessions></VC>"
                          "</Migration>");
    QVERIFY(ConverterConfiguration::FindSession(document, "a'b"));
    QVERIFY(ConverterConfiguration::FindSession(document, "x"));
    // A quote in the id cannot change what the search selects.
    QVERIFY(!ConverterConfiguration::FindSession(document, "x' or '1'='1"));
    QVERIFY(!ConverterConfiguration::FindSession(document, "y"));
}

void HelpersTests::ValidatePath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("empty") << "" << true << "";
    // Blank input is valid and is reduced to empty text, so a caller that requires a path must
    // test for emptiness itself.
    QTest::newRow("blank") << "   " << true << "";
    QTest::newRow("absolute") << "/var/vantrel/users.xml" << true << "/var/vantrel/users.xml";
    QTest::newRow("surrounding blanks trimmed") << "  /var/log/run.log \t" << true << "/var/log/run.log";
    QTest::newRow("quoted") << "\"/var/log/run.log\"" << true << "/var/log/run.log";
    // Only the seven characters of the prefix go; the third slash stays and makes the path
    // absolute.
    QTest::newRow("file:// prefix") << "file:///var/log/run.log" << true << "/var/log/run.log";
    QTest::newRow("relative") << "logs/run.log" << false << "logs/run.log";
    // Dot segments and doubled slashes are refused, not resolved, and the text comes back
    // unchanged.
    QTest::newRow("dot dot") << "/var/../etc/passwd" << false << "/var/../etc/passwd";
    QTest::newRow("dot") << "/var/./log" << false << "/var/./log";
    QTest::newRow("double slash") << "/var//log" << false << "/var//log";
}

void HelpersTests::ValidatePath() {
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, normalised);
    ModalDriver driver;
    // An invalid path blocks in a message box until it is answered, so the answer is queued first.
    // A valid path queues nothing, and the last check requires that no message appeared.
    if (!valid) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    // ValidatePath rewrites its argument, so it gets a local copy that can be compared afterwards.
    std::string path = typed.toStdString();
    QCOMPARE(ConverterConfiguration::ValidatePath("Log file", path), valid);
    QCOMPARE(QString::fromStdString(path), normalised);
    QVERIFY(driver.WaitUntilDone());
    if (!valid) {
        // A failed QCOMPARE leaves the slot, so front() below is reached only when there is a
        // message.
        QCOMPARE(driver.Messages().size(), 1);
        QVERIFY(driver.Messages().front().contains("Log file"));
        QVERIFY(driver.Messages().front().contains(normalised));
    } else {
        QCOMPARE(driver.Messages(), QStringList());
    }
}

void HelpersTests::ValidatePathBoxWritesBack() {
    QLineEdit box;
    // The blanks have to go first, because only then are the quotes the outermost characters. What
    // remains is relative/dir, which is refused for not being absolute, yet the cleaned text is
    // still written back to the box.
    box.setText("  'relative/dir'  ");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(!ConverterConfiguration::ValidatePathBox("Working directory", &box));
    QCOMPARE(box.text(), QString("relative/dir"));
    QVERIFY(driver.WaitUntilDone());
}

void HelpersTests::SessionIdCheck_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("problem"); // empty: valid
    QTest::newRow("letters, digits, dot, dash, underscore") << "_a.b-c9"
                                                            << "";
    // The id is passed as UTF-8, where this letter takes two bytes, so a check that accepts only
    // ASCII bytes would refuse it.
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("séance") << "";
    // Positions in the message count from 1: the colon has index 3 and is reported at position 4.
    QTest::newRow("colon") << "svn:1"
                           << "':' at position 4";
    // Digits and dashes are refused only as the first character; the first row has both further
    // on.
    QTest::newRow("leading digit") << "1svn"
                                   << "'1' at position 1";
    QTest::newRow("space") << "svn one"
                           << "' ' at position 4";
    QTest::newRow("leading dash") << "-a"
                                  << "'-' at position 1";
    QTest::newRow("empty") << ""
                           << "Enter a session id";
}

void HelpersTests::SessionIdCheck() {
    QFETCH(QString, id);
    QFETCH(QString, problem);
    const auto message = CheckSessionId(id.toStdString());
    if (problem.isEmpty()) {
        // No message means the id is valid. The conditional keeps an empty optional from being
        // dereferenced when the failure text is built.
        QVERIFY2(!message, message ? message->c_str() : "");
    } else {
        QVERIFY(message);
        QVERIFY2(QString::fromStdString(*message).contains(problem), message->c_str());
    }
}

// Supplies main with the application object that the widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(HelpersTests)
#include "HelpersTests.moc"
