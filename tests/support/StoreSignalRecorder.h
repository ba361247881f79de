/*
 * Subscribes to a GlobalData store on construction and appends to one shared list on each recorded
 * emission, so a test can compare the order in which different signals fired. Signals without
 * arguments share one table and loop; trace carries text, so its own connection fills both lists.
 */
#pragma once

#include "core/GlobalData.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

// Records the names of the store's change signals (and "trace") in the order they
// are emitted, and the texts of the trace lines.
class StoreSignalRecorder : public QObject
{
public:
    explicit StoreSignalRecorder(GlobalData *store)
    {
        using Signal = void (GlobalData::*)();
        // The alias above fits only signals without arguments. A signal left out of this table
        // goes unrecorded without any error.
        const std::pair<const char *, Signal> signalList[] = {
            {"accountChanged", &GlobalData::accountChanged},
            {"commonGamesChanged", &GlobalData::commonGamesChanged},
            {"recentBoostedGameChanged", &GlobalData::recentBoostedGameChanged},
            {"gamesChanged", &GlobalData::gamesChanged},
            {"purchaseEntryChanged", &GlobalData::purchaseEntryChanged},
            {"preparedPurchaseDataChanged", &GlobalData::preparedPurchaseDataChanged},
            {"membershipChanged", &GlobalData::membershipChanged},
            {"ordersChanged", &GlobalData::ordersChanged},
            {"orderDetailChanged", &GlobalData::orderDetailChanged},
            {"groupDetailChanged", &GlobalData::groupDetailChanged},
            {"leaderEntryChanged", &GlobalData::leaderEntryChanged},
            {"leaderTeamsChanged", &GlobalData::leaderTeamsChanged},
            {"leaderTeamDetailChanged", &GlobalData::leaderTeamDetailChanged},
        };
        for (const auto &[name, signal] : signalList) {
            const QString signalName = QString::fromLatin1(name);
            // With this as context the connection ends with the recorder, so a longer-lived store
            // cannot write into dead lists. signalName is copied because it dies with each pass.
            connect(store, signal, this, [this, signalName] { names << signalName; });
        }
        connect(store, &GlobalData::trace, this, [this](const QString &text) {
            names << QStringLiteral("trace");
            traces << text;
        });
    }

    QStringList names;
    QStringList traces;
};
