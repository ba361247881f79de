/*
 * Checks how RuntimeConfigBuilder joins the engine template with a node's configuration from the
 * server. The expected result is built from the template text kept here, with only the outbounds,
 * the DNS servers and the TUN name replaced, so an unwanted change elsewhere in the configuration
 * also fails. Further tables cover the exact refusal messages, the gateway and device name taken
 * from the TUN inbounds, and the log lines, which may not show a credential. Tests that need
 * another template write one into a temporary directory. LogCapture replaces the process-wide
 * message handler while it lives, so at most one may exist at a time.
 */
#include "engine/RuntimeConfigBuilder.h"
#include "platform/TunInterfaceName.h"
#include "support/JsonFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A path in the Qt resources compiled into the test, so the template is found whatever the current
// directory is.
const QString templatePath = QStringLiteral(":/data/config.json");

// The engine configuration template as shipped; the engine receives it with its
// TUN device named as the system accepts it (runtimeTemplate()), the outbounds
// and the DNS server list.
const QByteArray expectedTemplate = R"json({
    "log": {"level": "info", "timestamp": true},
    "dns": {
        "servers": [{"tag": "local-dns", "type": "udp", "server": "1.1.1.1"}],
        "final": "local-dns",
        "strategy": "ipv4_only"
    },
    "inbounds": [{
        "type": "tun", "tag": "tun-in", "interface_name": "Microsoft Wi-Fi",
        "address": ["172.19.0.1/30"], "mtu": 1350, "auto_route": false,
        "strict_route": false, "stack": "gvisor", "endpoint_independent_nat": true
    }],
    "outbounds": [
        {"type": "shadowsocks", "tag": "proxy-out", "server": "", "server_port": 0,
         "method": "2022-blake3-aes-128-gcm", "password": "",
         "udp_over_tcp": {"enabled": true, "version": 2}},
        {"type": "direct", "tag": "direct-out"}
    ],
    "route": {
        "auto_detect_interface": true,
        "default_domain_resolver": "local-dns",
        "rules": [{"inbound": "tun-in", "outbound": "proxy-out"}]
    }
})json";

// The template's proxy slot without its three empty fields, which filledProxySlot() adds. This
// slot and directSlot must be kept in step with expectedTemplate, or the merge rows fail for the
// wrong reason.
const QByteArray proxySlot = R"json({"type": "shadowsocks", "tag": "proxy-out",
    "method": "2022-blake3-aes-128-gcm", "udp_over_tcp": {"enabled": true, "version": 2}})json";
const QByteArray directSlot = R"json({"type": "direct", "tag": "direct-out"})json";
const QByteArray localDns = R"json({"tag": "local-dns", "type": "udp", "server": "1.1.1.1"})json";

// Aborts on a broken test text and prints it, since many texts here are put together from pieces.
QJsonDocument parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s in %s", qPrintable(error.errorString()), json.constData());
    return document;
}

// A text whose top is a list gives an empty object, without an error.
QJsonObject object(const QByteArray &json)
{
    return parse(json).object();
}

// The template's proxy slot filled with a server endpoint and password.
QByteArray filledProxySlot(const QByteArray &server, int port, const QByteArray &password)
{
    // Only the endpoint and the password come from the server; type, tag, method and udp_over_tcp
    // stay the template's.
    QJsonObject slot = object(proxySlot);
    slot.insert("server", QString::fromUtf8(server));
    slot.insert("server_port", port);
    slot.insert("password", QString::fromUtf8(password));
    return QJsonDocument(slot).toJson(QJsonDocument::Compact);
}

// Joins the pieces as raw text, so every element must be complete JSON of its own; parse() catches
// it when one is not.
QByteArray array(const QList<QByteArray> &elements)
{
    return "[" + elements.join(',') + "]";
}

// The one difference between the template and what the engine gets, apart from outbounds and DNS
// servers. "Microsoft-Wi-Fi" is exactly 15 bytes long, so only the blank changes and nothing is
// cut.
QJsonObject runtimeTemplate()
{
    QJsonObject config = object(expectedTemplate);
    JsonFixture::setInFirst(&config, "inbounds", "interface_name", "Microsoft-Wi-Fi");
    return config;
}

QString pretty(const QJsonObject &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

// Collects the messages logged during its lifetime and keeps them from the normal output. A Qt
// message handler is a plain function without a context pointer, so the lines have to be static. A
// second instance would clear the lines of the first.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler found at construction. Scope ends this even when a failing check
    // returns early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// The argument is the list of top-level keys in the server's configuration, comma-separated and in
// alphabetical order.
const QString usedOutboundsLine = QStringLiteral(
    "[Config] 已按线路类型使用服务器 outbounds 生成运行配置；模板主体保持不变 serverKeys=%1");

// The returned path is valid only while the directory object lives, as QTemporaryDir deletes its
// content when destroyed. A short write aborts, so a failing test cannot stem from half a
// template.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The smallest kind of node configuration that builds, for tests in which the template, or an
// earlier result, is the thing that matters.
const QByteArray plainShadowsocks = R"json({"outbounds":[{"type":"shadowsocks",
    "server":"198.51.100.5","server_port":8388,"method":"aes-256-gcm","password":"pw"}]})json";

} // namespace

// The slots share no members, and each builds its own Result, error and temporary files. What they
// share is the process: the message handler and, in templateFailures(), the current directory.
class RuntimeConfigBuilderTest : public QObject
{
    Q_OBJECT

private slots:
    void templateIsAsShipped();
    void merges_data();
    void merges();
    void refuses_data();
    void refuses();
    void parserMessages_data();
    void parserMessages();
    void templateFailures();
    void gateway_data();
    void gateway();
    void tunInterfaceName_data();
    void tunInterfaceName();
    void serverLacksPassword();
    void failureLeavesResultAlone();
    void logLines_data();
    void logLines();
    void failureAfterValidationHasLogged();
};

void RuntimeConfigBuilderTest::templateIsAsShipped()
{
    QFile file(templatePath);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the template is compiled into the resources");
    const QJsonObject shipped = parse(file.readAll()).object();
    // Compared as objects, so layout and key order may differ. If the shipped template is changed
    // on purpose, expectedTemplate has to follow, because the expected results of merges() come
    // from it.
    QVERIFY2(shipped == object(expectedTemplate), qPrintable(pretty(shipped)));
}

void RuntimeConfigBuilderTest::merges_data()
{
    QTest::addColumn<QByteArray>("nodeConfig");
    QTest::addColumn<QByteArray>("outbounds");  // expected "outbounds" of the result
    QTest::addColumn<QByteArray>("dnsServers"); // expected "dns" "servers"

    const QByteArray templateDns = array({localDns});

    // Of the server's outbound only server, port and password arrive. Its tag, its method
    // aes-256-gcm and its plugin are left behind.
    QTest::newRow("shadowsocks fills the proxy slot, keeping the template's method")
        << QByteArray(R"json({"outbounds":[{"type":"shadowsocks","tag":"ss-remote",
               "server":"198.51.100.5","server_port":8388,"method":"aes-256-gcm",
               "password":"secret-pass","plugin":"obfs"}]})json")
        << array({filledProxySlot("198.51.100.5", 8388, "secret-pass"), directSlot})
        << templateDns;

    const QByteArray vless = R"json({"type":"vless","tag":"remote-vless",
        "server":"203.0.113.9","server_port":443,"uuid":"0b9c-uuid",
        "tls":{"enabled":true,"server_name":"edge.example","utls":{"fingerprint":"chrome"}},
        "domain_resolver":"local-dns"})json";
    // A vless outbound replaces the slot instead of filling it, but must take over the tag
    // "proxy-out", since the template's route rule names its target by that tag.
    QJsonObject vlessTagged = object(vless);
    vlessTagged.insert("tag", "proxy-out");
    const QByteArray vlessAsProxy = QJsonDocument(vlessTagged).toJson(QJsonDocument::Compact);

    QTest::newRow("vless taken whole with the template's tag")
        << QByteArray(R"json({"outbounds":[)json" + vless + "]}")
        << array({vlessAsProxy, directSlot}) << templateDns;

    // Only the DNS server that the outbound refers to is appended, after the template's own;
    // "other" stays out. The blanks around the tag are kept on both sides, so the reference still
    // matches in the engine.
    QTest::newRow("resolver copied from the node's DNS list")
        << QByteArray(R"json({"outbounds":[{"type":"vless","server":"203.0.113.9",
               "server_port":443,"uuid":"u","domain_resolver":" remote-dns "}],
               "dns":{"servers":[{"tag":"other","server":"9.9.9.9"},
                                 {"tag":" remote-dns ","type":"https","server":"8.8.8.8"}]}})json")
        << array({R"json({"type":"vless","tag":"proxy-out","server":"203.0.113.9",
                   "server_port":443,"uuid":"u","domain_resolver":" remote-dns "})json",
                  directSlot})
        << array({localDns, R"json({"tag":" remote-dns ","type":"https","server":"8.8.8.8"})json"});

    // The reference sits two objects down in the outbound, so the search for resolvers has to go
    // through nested objects.
    QTest::newRow("resolver named in a nested object")
        << QByteArray(R"json({"outbounds":[{"type":"vless","server":"s","server_port":1,
               "uuid":"u","transport":{"dial":{"domain_resolver":"nested-dns"}}}],
               "dns":{"servers":[{"tag":"nested-dns","server":"1.0.0.1"}]}})json")
        << array({R"json({"type":"vless","tag":"proxy-out","server":"s","server_port":1,
                   "uuid":"u","transport":{"dial":{"domain_resolver":"nested-dns"}}})json",
                  directSlot})
        << array({localDns, R"json({"tag":"nested-dns","server":"1.0.0.1"})json"});

    // Only a resolver given as text is a reference. This one names no tag, so no DNS server is
    // demanded and the build succeeds without a "dns" part.
    QTest::newRow("resolver given as an object is not collected")
        << QByteArray(R"json({"outbounds":[{"type":"vless","server":"s","server_port":1,
               "uuid":"u","domain_resolver":{"server":"missing-dns"}}]})json")
        << array({R"json({"type":"vless","tag":"proxy-out","server":"s","server_port":1,
                   "uuid":"u","domain_resolver":{"server":"missing-dns"}})json",
                  directSlot})
        << templateDns;

    // The first outbound has no tag and takes the proxy slot. The second matches the direct slot
    // by tag and, being vless, replaces it whole.
    QTest::newRow("second server outbound fills the direct slot by tag")
        << QByteArray(R"json({"outbounds":[
               {"type":"shadowsocks","server":"198.51.100.5","server_port":8388,"password":"p"},
               {"type":"vless","tag":"direct-out","server":"203.0.113.9","server_port":443,
                "uuid":"u"}]})json")
        << array({filledProxySlot("198.51.100.5", 8388, "p"),
                  R"json({"type":"vless","tag":"direct-out","server":"203.0.113.9",
                   "server_port":443,"uuid":"u"})json"})
        << templateDns;

    // The template offers two slots. The first outbound takes the proxy slot, and the others do
    // not match the direct slot by tag, so they are left out without an error.
    QTest::newRow("extra server outbounds dropped")
        << QByteArray(R"json({"outbounds":[
               {"type":"shadowsocks","server":"a.example","server_port":1,"password":"p1"},
               {"type":"shadowsocks","server":"b.example","server_port":2,"password":"p2"},
               {"type":"vless","server":"c.example","server_port":3,"uuid":"u"}]})json")
        << array({filledProxySlot("a.example", 1, "p1"), directSlot}) << templateDns;

    // Entries that are no objects, lack a server or are of type direct are passed over until one
    // has a server. The blanks around the address are kept in the result. 65535 is the highest
    // port accepted.
    QTest::newRow("tagless server outbound found by its server")
        << QByteArray(R"json({"outbounds":["junk",7,
               {"type":"shadowsocks","password":"no server"},
               {"type":"direct"},
               {"type":"shadowsocks","server":" 192.0.2.1 ","server_port":65535,
                "password":"p"}]})json")
        << array({filledProxySlot(" 192.0.2.1 ", 65535, "p"), directSlot}) << templateDns;

    // The server's direct outbound is not merged, so its bind_interface does not reach the engine.
    QTest::newRow("direct server outbound leaves the direct slot as it is")
        << QByteArray(R"json({"outbounds":[
               {"type":"direct","tag":"server-direct","bind_interface":"eth9"},
               {"type":"shadowsocks","server":"s","server_port":9,"password":"p"}]})json")
        << array({filledProxySlot("s", 9, "p"), directSlot}) << templateDns;

    // A password is checked for being empty without trimming, as blanks can be part of it. A uuid
    // of blanks is refused, see refuses_data().
    QTest::newRow("password of blanks passes")
        << QByteArray(R"json({"outbounds":[{"type":"shadowsocks","server":"s",
               "server_port":9,"password":"  "}]})json")
        << array({filledProxySlot("s", 9, "  "), directSlot}) << templateDns;
}

void RuntimeConfigBuilderTest::merges()
{
    QFETCH(QByteArray, nodeConfig);
    QFETCH(QByteArray, outbounds);
    QFETCH(QByteArray, dnsServers);

    RuntimeConfigBuilder::Result result;
    QString error;
    QVERIFY2(RuntimeConfigBuilder::build(templatePath, nodeConfig, &result, &error),
             qPrintable(error));
    QCOMPARE(result.routeGateway, QStringLiteral("172.19.0.1"));
    QCOMPARE(result.tunInterfaceName, QStringLiteral("Microsoft-Wi-Fi"));

    // Starting from the template makes the comparison cover the log, inbounds and route parts as
    // well, which no row mentions.
    QJsonObject expected = runtimeTemplate();
    expected.insert("outbounds", parse(outbounds).array());
    QJsonObject dns = expected.value("dns").toObject();
    dns.insert("servers", parse(dnsServers).array());
    expected.insert("dns", dns);

    const QJsonObject actual = parse(result.runtimeConfig).object();
    // The object comparison below ignores layout, so this line separately requires the bytes to be
    // compact JSON.
    QCOMPARE(result.runtimeConfig, QJsonDocument(actual).toJson(QJsonDocument::Compact));
    QVERIFY2(actual == expected,
             qPrintable(QStringLiteral("\n got: %1\nwant: %2").arg(pretty(actual), pretty(expected))));
}

void RuntimeConfigBuilderTest::refuses_data()
{
    QTest::addColumn<QByteArray>("nodeConfig");
    QTest::addColumn<QString>("message");

    // Three messages shared by several rows. They are compared in full, so a change of wording in
    // the builder has to be repeated here.
    const QString noOutbounds = QStringLiteral("服务器线路配置缺少 outbounds");
    const QString badPort = QStringLiteral("服务器线路配置的 outbounds.server_port 无效");
    const QString noServer = QStringLiteral("服务器线路配置的 outbounds 缺少 server/server_port");

    QTest::newRow("no outbounds") << QByteArray(R"({"dns":{}})") << noOutbounds;
    QTest::newRow("outbounds not a list") << QByteArray(R"({"outbounds":{"type":"vless"}})")
                                          << noOutbounds;
    QTest::newRow("empty outbounds") << QByteArray(R"({"outbounds":[]})") << noOutbounds;
    // Outbounds are looked for at the top level only; a caller has to unwrap a nested "config"
    // first.
    QTest::newRow("wrapped one level down")
        << QByteArray(R"({"config":{"outbounds":[{"type":"vless","server":"s"}]}})") << noOutbounds;

    // The port is pasted in as raw JSON, so a row can give a fraction, a negative number or quoted
    // text.
    const auto withPort = [](const QByteArray &port) {
        return QByteArray(R"({"outbounds":[{"type":"shadowsocks","server":"s","password":"p",)")
            + "\"server_port\":" + port + "}]}";
    };
    // A port must be a JSON number, whole, and from 1 to 65535. 0 and 65536 lie just outside,
    // 443.5 is not rounded, and the text "443" is not converted.
    QTest::newRow("port 0") << withPort("0") << badPort;
    QTest::newRow("port 65536") << withPort("65536") << badPort;
    QTest::newRow("port 443.5") << withPort("443.5") << badPort;
    QTest::newRow("port as text") << withPort("\"443\"") << badPort;
    QTest::newRow("port negative") << withPort("-1") << badPort;
    QTest::newRow("port missing")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","uuid":"u"}]})") << badPort;

    // The method is missing here too, but only the password matters: the merged slot has the
    // template's method, and other rows build without one.
    QTest::newRow("shadowsocks without password")
        << QByteArray(R"({"outbounds":[{"type":"shadowsocks","server":"s","server_port":1}]})")
        << QStringLiteral("Shadowsocks 线路配置缺少 method/password");
    QTest::newRow("vless without uuid")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","server_port":1}]})")
        << QStringLiteral("VLESS 线路配置缺少 uuid");
    QTest::newRow("vless with blank uuid")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","server_port":1,"uuid":" "}]})")
        << QStringLiteral("VLESS 线路配置缺少 uuid");

    // The message shows the type trimmed, or "<empty>" in the next row when there is none.
    QTest::newRow("unknown type")
        << QByteArray(R"({"outbounds":[{"type":" trojan ","server":"s","server_port":1}]})")
        << QStringLiteral("暂不支持服务器返回的线路类型：trojan");
    QTest::newRow("no type")
        << QByteArray(R"({"outbounds":[{"server":"s","server_port":1}]})")
        << QStringLiteral("暂不支持服务器返回的线路类型：<empty>");
    QTest::newRow("type compared case-sensitively")
        << QByteArray(R"({"outbounds":[{"type":"VLESS","server":"s","server_port":1,"uuid":"u"}]})")
        << QStringLiteral("暂不支持服务器返回的线路类型：VLESS");
    // A shadowsocks outbound only fills fields and leaves the slot's type alone. In the direct
    // slot it is therefore checked as type direct, which is the type the message names.
    QTest::newRow("shadowsocks in the direct slot is checked as direct")
        << QByteArray(R"({"outbounds":[
               {"type":"vless","server":"a","server_port":1,"uuid":"u"},
               {"type":"shadowsocks","tag":"direct-out","server":"b","server_port":2,
                "password":"p"}]})")
        << QStringLiteral("暂不支持服务器返回的线路类型：direct");

    // Passing the reference on would give the engine a configuration that names an unknown DNS
    // server, so the build stops. The next row gets the same message with no DNS list at all.
    QTest::newRow("resolver missing from the node's DNS list")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","server_port":1,"uuid":"u",
               "domain_resolver":"remote-dns"}],
               "dns":{"servers":[{"tag":"another-dns","server":"8.8.8.8"}]}})")
        << QStringLiteral("服务器线路引用了 DNS 解析器 remote-dns，但 dns.servers 中未提供该配置");
    QTest::newRow("resolver without any DNS list")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","server_port":1,"uuid":"u",
               "domain_resolver":"remote-dns"}]})")
        << QStringLiteral("服务器线路引用了 DNS 解析器 remote-dns，但 dns.servers 中未提供该配置");

    QTest::newRow("only a direct outbound")
        << QByteArray(R"({"outbounds":[{"type":"direct","tag":"direct"}]})") << noServer;
    // A server of blanks counts as missing, so neither entry can be used. The message is the one
    // for a missing server and not one about the port or the password.
    QTest::newRow("outbounds without servers")
        << QByteArray(R"({"outbounds":[{"type":"shadowsocks","server":"  ","server_port":1,
               "password":"p"},{"type":"vless","uuid":"u"}]})")
        << noServer;
}

void RuntimeConfigBuilderTest::refuses()
{
    QFETCH(QByteArray, nodeConfig);
    QFETCH(QString, message);

    RuntimeConfigBuilder::Result result;
    QString error;
    LogCapture log;
    QVERIFY(!RuntimeConfigBuilder::build(templatePath, nodeConfig, &result, &error));
    QCOMPARE(error, message);
    // These refusals come before the builder's first log line. failureAfterValidationHasLogged()
    // shows the later kind.
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

void RuntimeConfigBuilderTest::parserMessages_data()
{
    // The third text is valid JSON with the wrong top element and is refused with the same message
    // prefix as a syntax error.
    QTest::addColumn<QByteArray>("nodeConfig");
    QTest::newRow("not JSON") << QByteArray("{\"outbounds\": [");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a list, not an object") << QByteArray(R"([{"outbounds":[]}])");
}

void RuntimeConfigBuilderTest::parserMessages()
{
    QFETCH(QByteArray, nodeConfig);
    QJsonParseError parserError;
    // The expected ending is taken from Qt's own parser, so the test does not depend on the
    // wording of a Qt release. For the list that ending is the text for "no error".
    QJsonDocument::fromJson(nodeConfig, &parserError);

    QString error;
    // The result may be null when the caller wants only the verdict and the message.
    QVERIFY(!RuntimeConfigBuilder::build(templatePath, nodeConfig, nullptr, &error));
    QCOMPARE(error, QStringLiteral("服务器线路配置不是有效的 JSON：") + parserError.errorString());
}

void RuntimeConfigBuilderTest::templateFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;

    const QString missing = dir.filePath("missing.json");
    QVERIFY(!RuntimeConfigBuilder::build(missing, plainShadowsocks, nullptr, &error));
    // The path is shown with the platform's separators, so the expectation has to convert it as
    // well.
    QCOMPARE(error, QStringLiteral("无法读取 vessin-server 配置模板：") + QDir::toNativeSeparators(missing));

    // A relative path is shown made absolute.
    const QString previous = QDir::currentPath();
    // The current directory belongs to the process, so it is changed only around this one call. It
    // is put back before the comparison, because a failing QCOMPARE returns from the function at
    // once.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(!RuntimeConfigBuilder::build("nested/none.json", plainShadowsocks, nullptr, &error));
    QDir::setCurrent(previous);
    QCOMPARE(error, QStringLiteral("无法读取 vessin-server 配置模板：")
                        + QDir::toNativeSeparators(dir.filePath("nested/none.json")));

    QJsonParseError parserError;
    QJsonDocument::fromJson("{\"log\":", &parserError);
    QVERIFY(!RuntimeConfigBuilder::build(writeFile(dir, "broken.json", "{\"log\":"),
                                         plainShadowsocks, nullptr, &error));
    QCOMPARE(error, QStringLiteral("vessin-server 配置模板不是有效的 JSON：") + parserError.errorString());

    QVERIFY(!RuntimeConfigBuilder::build(writeFile(dir, "list.json", "[]"), plainShadowsocks,
                                         nullptr, &error));
    // Only the prefix is fixed: the list is valid JSON, so the parser has no error of its own to
    // compare with.
    QVERIFY(error.startsWith(QStringLiteral("vessin-server 配置模板不是有效的 JSON：")));

    QJsonObject noOutbounds = object(expectedTemplate);
    // The node configuration is good here, so the empty list can only be the template's. The
    // message names the template, unlike the similar one for the server's configuration.
    noOutbounds.insert("outbounds", QJsonArray());
    QVERIFY(!RuntimeConfigBuilder::build(writeFile(dir, "empty.json", QJsonDocument(noOutbounds).toJson()),
                                         plainShadowsocks, nullptr, &error));
    QCOMPARE(error, QStringLiteral("vessin-server 配置模板缺少 outbounds"));
}

void RuntimeConfigBuilderTest::gateway_data()
{
    QTest::addColumn<QByteArray>("inbounds");
    QTest::addColumn<QString>("gateway"); // "" when the build must fail
    QTest::addColumn<QString>("device");

    // The blanks around the address are removed although one of them stands before the slash, and
    // a plain text works as well as a list.
    QTest::newRow("address as text")
        << QByteArray(R"([{"type":"tun","interface_name":"tun7","address":" 10.8.0.1 /24"}])") << "10.8.0.1"
        << "tun7";
    // Only the first address of a list is looked at. Without an interface_name the device gets the
    // fallback name.
    QTest::newRow("first element of a list")
        << QByteArray(R"([{"type":"tun","address":["10.8.0.1/24","fdfe::1/126"]}])") << "10.8.0.1"
        << "vessin-tun";
    QTest::newRow("later TUN inbound wins")
        << QByteArray(R"([{"type":"tun","interface_name":"a b","address":["10.1.0.1/30"]},
                         {"type":"mixed","address":"127.0.0.1"},
                         {"type":"tun","interface_name":"c d","address":["10.2.0.1/30"]}])")
        << "10.2.0.1" << "c-d";
    // The second inbound has a name but no IPv4 address, so neither of its values is used; taking
    // only its name would pair "c-d" with the gateway of "a-b".
    QTest::newRow("a later unusable inbound keeps the earlier")
        << QByteArray(R"([{"type":"tun","interface_name":"a b","address":["10.1.0.1/30"]},
                         {"type":"tun","interface_name":"c d","address":["fdfe::1/126"]}])")
        << "10.1.0.1" << "a-b";
    QTest::newRow("IPv6 only") << QByteArray(R"([{"type":"tun","address":["fdfe::1/126"]}])") << "" << "";
    // Neither another letter case nor a leading blank is accepted, so both addresses are ignored
    // and the build fails.
    QTest::newRow("type must be exactly tun")
        << QByteArray(R"([{"type":"TUN","address":["10.1.0.1/30"]},{"type":" tun","address":"10.1.0.5"}])")
        << "" << "";
    QTest::newRow("no address") << QByteArray(R"([{"type":"tun","address":[]}])") << "" << "";
    QTest::newRow("not an address") << QByteArray(R"([{"type":"tun","address":"gateway/30"}])") << "" << "";
    QTest::newRow("no inbounds") << QByteArray("[]") << "" << "";
}

void RuntimeConfigBuilderTest::gateway()
{
    QFETCH(QByteArray, inbounds);
    QFETCH(QString, gateway);
    QFETCH(QString, device);

    QTemporaryDir dir;
    QJsonObject config = object(expectedTemplate);
    config.insert("inbounds", parse(inbounds).array());
    const QString path = writeFile(dir, "template.json", QJsonDocument(config).toJson());

    RuntimeConfigBuilder::Result result;
    QString error;
    const bool built = RuntimeConfigBuilder::build(path, plainShadowsocks, &result, &error);
    // An empty gateway in the row stands for a refused template, and the device column is then not
    // looked at.
    if (gateway.isEmpty()) {
        QVERIFY(!built);
        QCOMPARE(error, QStringLiteral("vessin-server 配置缺少有效的 IPv4 TUN 地址"));
    } else {
        QVERIFY2(built, qPrintable(error));
        QCOMPARE(result.routeGateway, gateway);
        QCOMPARE(result.tunInterfaceName, device);
        // Every TUN inbound goes to the engine under a name the system accepts.
        for (const QJsonValue &inbound : parse(result.runtimeConfig).object().value("inbounds").toArray()) {
            // This covers inbounds that were not chosen too: in the row with two names, "a b" must
            // also have lost its blank although only "c-d" is reported.
            const QJsonObject object = inbound.toObject();
            if (object.value("type") == "tun")
                QVERIFY(!object.value("interface_name").toString().contains(' '));
        }
    }
}

void RuntimeConfigBuilderTest::tunInterfaceName_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("systemName");
    QTest::newRow("the template's") << "Microsoft Wi-Fi" << "Microsoft-Wi-Fi";
    QTest::newRow("valid as it is") << "tun0" << "tun0";
    // Trimming comes first, then each inner blank turns into one dash: blank, tab, blank give
    // three.
    QTest::newRow("outer blanks go, inner become dashes") << "  my \t tun " << "my---tun";
    QTest::newRow("slash and colon") << "a/b:c" << "a-b-c";
    // Linux allows 15 bytes for an interface name, plus the closing zero byte.
    QTest::newRow("cut to 15 bytes") << "abcdefghijklmnopqrstuvwxyz" << "abcdefghijklmno";
    // Each of these characters takes 3 bytes in UTF-8, so five of the seven fit into the 15.
    QTest::newRow("15 bytes of CJK") << QStringLiteral("加速器网络连接") << QStringLiteral("加速器网络");
    // 14 letters and a 3-byte character make 17 bytes. The last one is dropped whole, which leaves
    // 14 bytes and not 15.
    QTest::newRow("no character cut in half") << QStringLiteral("abcdefghijklmn加") << "abcdefghijklmn";
    // 11 letters and a 4-byte character fill the 15 bytes exactly, and only the x goes. In a
    // QString that character is two units, so cutting by unit could split it.
    QTest::newRow("no surrogate pair cut in half")
        << QStringLiteral("abcdefghijk\U0001F600x") << QStringLiteral("abcdefghijk\U0001F600");
    QTest::newRow("empty") << "" << "vessin-tun";
    QTest::newRow("blanks only") << "   " << "vessin-tun";
    // Linux refuses "." and ".." as interface names, so both get the fallback; three dots are an
    // ordinary name.
    QTest::newRow("dot") << "." << "vessin-tun";
    QTest::newRow("two dots") << ".." << "vessin-tun";
    QTest::newRow("three dots are a name") << "..." << "...";
}

void RuntimeConfigBuilderTest::tunInterfaceName()
{
    QFETCH(QString, templateName);
    QFETCH(QString, systemName);
    const QString name = TunInterfaceName::forSystem(templateName);
    QCOMPARE(name, systemName);
    // Measured in UTF-8 bytes, because QString::size() would count five CJK characters as 5 and
    // not 15.
    QVERIFY(name.toUtf8().size() <= 15);
}

// The slot's own password never stands in for the server's.
void RuntimeConfigBuilderTest::serverLacksPassword()
{
    QTemporaryDir dir;
    QJsonObject config = object(expectedTemplate);
    // The shipped template has an empty password, so it could not show the difference. With one
    // filled in, a builder that checked the merged slot alone would accept this node and use the
    // wrong password.
    JsonFixture::setInFirst(&config, "outbounds", "password", "template-pass");
    const QString path = writeFile(dir, "template.json", QJsonDocument(config).toJson());

    QString error;
    QVERIFY(!RuntimeConfigBuilder::build(
        path, R"({"outbounds":[{"type":"shadowsocks","server":"s","server_port":1}]})", nullptr,
        &error));
    QCOMPARE(error, QStringLiteral("Shadowsocks 线路配置缺少 method/password"));
}

void RuntimeConfigBuilderTest::failureLeavesResultAlone()
{
    RuntimeConfigBuilder::Result result;
    QString error;
    QVERIFY(RuntimeConfigBuilder::build(templatePath, plainShadowsocks, &result, &error));
    // The copy is taken after a successful build, so the comparisons below run against real
    // content and not against empty fields.
    const RuntimeConfigBuilder::Result earlier = result;

    QVERIFY(!RuntimeConfigBuilder::build(templatePath, R"({"outbounds":[]})", &result, &error));
    QCOMPARE(result.runtimeConfig, earlier.runtimeConfig);
    QCOMPARE(result.routeGateway, earlier.routeGateway);
    // The error text is written on failure even though the result is left alone.
    QCOMPARE(error, QStringLiteral("服务器线路配置缺少 outbounds"));
}

void RuntimeConfigBuilderTest::logLines_data()
{
    QTest::addColumn<QByteArray>("nodeConfig");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("secrets"); // texts that no line may contain

    // The keys of the server are logged in alphabetical order, log before outbounds, although the
    // text has them otherwise. The outlet line describes the merged slot, hence method and
    // udp_over_tcp, which only the template supplies. Of the credential it says only that it is
    // set.
    QTest::newRow("shadowsocks")
        << QByteArray(R"({"outbounds":[{"type":"shadowsocks","server":"198.51.100.5",
               "server_port":8388,"password":"hunter2-pass"}],"route":{},"log":{}})")
        << QStringList{usedOutboundsLine.arg("log,outbounds,route"),
                       "[Config] 远端出口 tag=proxy-out type=shadowsocks port=8388 "
                       "keys=method,password,server,server_port,tag,type,udp_over_tcp "
                       "credential=password:set"}
        << QStringList{"hunter2-pass"};

    // The DNS line comes first and lists its tags sorted, a-dns before b-dns, although the first
    // outbound needs b-dns. Both outlets share one line, separated by a bar.
    QTest::newRow("vless with copied resolvers, both slots filled")
        << QByteArray(R"({"outbounds":[
               {"type":"vless","server":"203.0.113.9","server_port":443,
                "uuid":"c0ffee-uuid-value","domain_resolver":"b-dns"},
               {"type":"vless","tag":"direct-out","server":"203.0.113.10","server_port":8443,
                "uuid":"second-uuid-value","tls":{"domain_resolver":"a-dns"}}],
               "dns":{"servers":[{"tag":"a-dns","server":"1.0.0.1"},{"tag":"b-dns","server":"8.8.4.4"}]}})")
        << QStringList{"[Config] 已补齐线路依赖的 DNS 配置 tags=a-dns,b-dns",
                       usedOutboundsLine.arg("dns,outbounds"),
                       "[Config] 远端出口 tag=proxy-out type=vless port=443 "
                       "keys=domain_resolver,server,server_port,tag,type,uuid credential=uuid:set | "
                       "tag=direct-out type=vless port=8443 "
                       "keys=server,server_port,tag,tls,type,uuid credential=uuid:set"}
        << QStringList{"c0ffee-uuid-value", "second-uuid-value"};

    // The template already has local-dns, so nothing is copied and the line about added DNS
    // servers is left out.
    QTest::newRow("template resolver needs no DNS line")
        << QByteArray(R"({"outbounds":[{"type":"vless","server":"s","server_port":1,
               "uuid":"uuid-secret","domain_resolver":"local-dns"}]})")
        << QStringList{usedOutboundsLine.arg("outbounds"),
                       "[Config] 远端出口 tag=proxy-out type=vless port=1 "
                       "keys=domain_resolver,server,server_port,tag,type,uuid credential=uuid:set"}
        << QStringList{"uuid-secret"};
}

void RuntimeConfigBuilderTest::logLines()
{
    QFETCH(QByteArray, nodeConfig);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, secrets);

    QString error;
    QStringList logged;
    {
        // The block ends the capture before the checks, so later messages go to the normal handler
        // again. The lines are copied out because the next LogCapture clears them.
        LogCapture log;
        QVERIFY2(RuntimeConfigBuilder::build(templatePath, nodeConfig, nullptr, &error),
                 qPrintable(error));
        logged = log.lines();
    }
    QCOMPARE(logged, lines);
    // The exact comparison above already fixes the lines. This loop still guards the secrets if
    // someone adapts the expected lines to a new format that prints them.
    for (const QString &secret : secrets) {
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

void RuntimeConfigBuilderTest::failureAfterValidationHasLogged()
{
    QTemporaryDir dir;
    QJsonObject config = object(expectedTemplate);
    // Without inbounds the merge succeeds and only the search for a TUN address fails, which is
    // the late failure this test needs.
    config.insert("inbounds", QJsonArray());
    const QString path = writeFile(dir, "no-tun.json", QJsonDocument(config).toJson());

    QString error;
    QStringList logged;
    {
        LogCapture log;
        QVERIFY(!RuntimeConfigBuilder::build(path, plainShadowsocks, nullptr, &error));
        logged = log.lines();
    }
    QCOMPARE(error, QStringLiteral("vessin-server 配置缺少有效的 IPv4 TUN 地址"));
    // Two lines: the one checked below and the one about the outlet. They show that the merge was
    // complete when the build failed, so these lines in a log do not prove a successful build.
    QCOMPARE(logged.size(), 2);
    QCOMPARE(logged.first(), usedOutboundsLine.arg("outbounds"));
}

QTEST_GUILESS_MAIN(RuntimeConfigBuilderTest)
#include "tst_runtimeconfigbuilder.moc"
