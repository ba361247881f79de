#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Turns a purchase entry into ready-made plan data for the three purchase modes:
// "shared", "private" and "group" -> {"products", "ipOptions", "regionOptions",
// "teamOptions", "gameOptions"}. Stateless; called by GlobalData on the GUI thread.
class PurchasePlanPreparation
{
public:
    static constexpr int kMaxProductDepth = 8;   // a call at this depth returns at once
    static constexpr int kMaxProductVisits = 5000;
    static constexpr int kMaxFoundProducts = 64;
    static constexpr int kMaxPrivateProducts = 64;

    // The prepared data of all three modes; games is the fall-back source of game options.
    static QVariantMap preparePurchaseData(const QVariantMap &entry, const QVariantList &games);

    // The prepared record of one mode ("shared", "private" or "group").
    static QVariantMap prepareMode(const QVariantMap &entry, const QString &mode,
                                   const QVariantList &games);

    // The part of the entry a mode reads: the value of its first present alias key,
    // else the whole entry.
    static QVariant modePart(const QVariantMap &entry, const QString &mode);
    static const QStringList &modeAliases(const QString &mode);

    // Recursive product search; appends products and counts visits.
    static void collectProducts(const QVariant &value, QVariantList &products, int depth,
                                int &visits);
    static bool looksLikeProduct(const QVariantMap &map);

    static void appendGroupPriceMapProducts(const QVariantMap &source, QVariantList &products);
    static QVariantList synthesizePrivateProducts(const QVariantMap &source);

    // Display name of a group region key ("guofu" -> "国服"); unknown keys come back as given.
    static QString groupRegionName(const QString &key);

    static const QStringList &identityKeys();
    static const QStringList &nameKeys();
    static const QStringList &priceKeys();
};
