#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Finds the selector choices of a purchase mode (IP types, regions, team sizes, games)
// inside a loosely shaped purchase entry and turns them into option records
// {"value", "text", "raw"}. Stateless; every search is bounded so that a large or
// deeply nested entry cannot stall the GUI thread.
class PurchaseOptions
{
public:
    // Search keys, value keys and text keys of one kind of option list.
    struct Kind
    {
        QStringList searchKeys;
        QStringList valueKeys;
        QStringList textKeys;
    };

    static const Kind &ipKind();
    static const Kind &regionKind();
    static const Kind &teamKind();
    static const Kind &gameKind();

    static constexpr int kMaxSearchDepth = 7;      // a call at this depth finds nothing
    static constexpr int kMaxVisitsPerRoot = 3000;
    static constexpr int kMaxItems = 128;          // items taken from one found list or map
    static constexpr int kMaxOptions = 128;        // options of one normalised list

    // True when at least one of the keys is present with a valid, non-null value.
    static bool containsAny(const QVariantMap &map, const QStringList &keys);

    // Text form of the first present key whose text form is not empty; untrimmed.
    static QString firstString(const QVariantMap &map, const QStringList &keys);

    // Recursive search for the first option list under one of the keys. The result holds
    // the raw items (maps or scalars) as found, before normalisation.
    static QVariantList findOptions(const QVariant &value, const QStringList &keys, int depth,
                                    int &visits);

    // Runs findOptions on each root in turn, each with a fresh visit counter, and returns
    // the first non-empty result.
    static QVariantList findOptionsInRoots(const QVariantList &roots, const QStringList &keys);

    // Turns raw items into option maps; at most kMaxOptions of them.
    static QVariantList normalizeOptions(const QVariantList &items, const QStringList &valueKeys,
                                         const QStringList &textKeys);
    static QVariantList normalizeOptions(const QVariantList &items, const Kind &kind);

    // The node types of a private or group mode map as IP option items.
    static QVariantList nodeTypeOptions(const QVariantMap &source);

    // The regions listed under the node types of the private mode map, one item per
    // distinct region identity, carrying the first listing node type's ids.
    static QVariantList privateRegionOptions(const QVariantMap &source);

    // The text form of a value as the purchase data uses it: what QVariant::toString gives.
    static QString textForm(const QVariant &value);
    static bool isMapValue(const QVariant &value);
    static bool isListValue(const QVariant &value);
};
