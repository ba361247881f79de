#pragma once

#include <QString>

#include <memory>

class QThread;

// Reads the system's font database on a thread of its own while the start-up
// goes on, then maps the font families as PlatformStartup::mapFontFamilies()
// does. Reading the database (the font configuration, every installed face,
// the fallback faces of the families the views name) is the costliest part
// of a first text and does not need the thread that draws.
class FontPreparation
{
public:
    FontPreparation(); // starts reading
    ~FontPreparation();

    // Waits for the reading and maps the families on the calling thread; the
    // window's texts are created after it.
    void finish();

private:
    std::unique_ptr<QThread> m_reader;
    QString m_defaultFace;
};
