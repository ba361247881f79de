#pragma once

#include <QString>

// Where the settings store and the credential key live. The settings hold the
// sealed token and the folder holds the key that opens it, so both stay only in
// a folder of the effective user that no other user can write, and the
// settings file must be a regular file of that user, mode 0600.
//
// The check runs once, before the first settings object of the process (the
// start-up runs it before the backend set-up). When the place fails it, the settings and the
// key move for this run into a private temporary folder: nothing is read from
// or written to the refused place, and nothing this run sets is kept.
class SettingsLocation
{
public:
    static void prepare();

    // False when this run keeps its settings only until it ends.
    static bool isPersistent();
};
