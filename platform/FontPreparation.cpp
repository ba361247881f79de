#include "FontPreparation.h"

#include "PlatformStartup.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTextLayout>
#include <QThread>

namespace {

// Fontconfig's sorted fallback list, asked for per family and script, costs
// more than anything else in a first text, and Qt keeps each list for the
// whole process: one line of Latin and Chinese text per family finds them.
void layOutALine(const QFont &font)
{
    QTextLayout layout(QStringLiteral("Vessin 加速器"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

} // namespace

FontPreparation::FontPreparation()
{
    const QFont defaultFont = QGuiApplication::font();
    // The substitution table is not guarded against a concurrent writer;
    // only the calling thread writes it, in finish(), after the reader ended.
    m_reader.reset(QThread::create([this, defaultFont] {
        m_defaultFace = QFontInfo(defaultFont).family();
        layOutALine(defaultFont);
        for (const QString &family : PlatformStartup::viewFontFamilies())
            layOutALine(QFont(family));
    }));
    m_reader->start();
}

FontPreparation::~FontPreparation()
{
    m_reader->wait();
}

void FontPreparation::finish()
{
    m_reader->wait();
    PlatformStartup::mapFontFamilies(m_defaultFace);
}
