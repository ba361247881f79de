#pragma once

#include <QString>

// Where the program keeps its data files and its runtime log: the user's
// local data folder of the application. As with the settings place, only a
// folder that no one but its user can change is used: a link, another user's
// folder or one that other users may write to is neither read nor written.
//
// The start-up checks the folder once (prepare()). When it fails the check,
// this run keeps no data file and no runtime log there.
class DataLocation
{
public:
    static void prepare();

    // True when the start-up refused the folder for this run.
    static bool isRefused();

    // The folder's path. Whoever reads or writes there opens and checks the
    // folder again (platform/OwnedFolder), so that a link swapped in later is
    // refused too.
    static QString folderPath();
};
