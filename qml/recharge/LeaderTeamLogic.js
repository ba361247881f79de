.pragma library

// Option and team texts of the leader centre. Pure functions over the maps of the
// leader entry and the leader team records; a missing record gives the fallbacks.

var optionValueKeys = ["node_type_id", "region_id", "value", "id", "code", "node_type_key", "region_key"];
var optionTextKeys = ["node_type_name", "region_name", "label", "name", "title", "code", "id"];

function isBareValue(option) {
    return option === null || option === undefined || typeof option !== "object";
}

// A line option is valued by its node_type_id, a region option by its region_id. A key
// holding null still counts as given.
function optionValue(option) {
    if (isBareValue(option))
        return String(option);
    for (var i = 0; i < optionValueKeys.length; ++i) {
        if (option[optionValueKeys[i]] !== undefined)
            return String(option[optionValueKeys[i]]);
    }
    return option.name ? String(option.name) : "";
}

function optionText(option) {
    if (isBareValue(option))
        return String(option);
    for (var i = 0; i < optionTextKeys.length; ++i) {
        if (option[optionTextKeys[i]])
            return String(option[optionTextKeys[i]]);
    }
    return "";
}

function findOption(options, value) {
    var count = options ? options.length : 0;
    for (var i = 0; i < count; ++i) {
        if (optionValue(options[i]) === value)
            return options[i];
    }
    return null;
}

// "<node_type_id as a number>_<region_key>_<member count>", the key of the entry's price map.
function priceKey(lineOption, regionOption, size) {
    return String(Number(lineOption.node_type_id)) + "_"
            + String(regionOption.region_key || "") + "_" + String(size);
}

// An id the service can take: a finite number, or a text that reads as one.
function isNumericId(value) {
    if (typeof value === "number")
        return isFinite(value);
    return typeof value === "string" && value.trim() !== "" && isFinite(Number(value));
}

var statusLabels = {
    "forming": "组团中", "waiting": "组团中", "pending": "组团中",
    "formed": "已成团", "active": "已成团", "success": "已成团", "completed": "已成团",
    "expired": "已过期",
    "failed": "成团失败", "failure": "成团失败",
    "closed": "已关闭", "cancelled": "已关闭", "canceled": "已关闭"
};

function teamStatusText(team) {
    var source = team || {};
    var raw = String(source.status_label || source.status_text || source.group_status
                     || source.status || "forming");
    var key = raw.toLowerCase();
    if (statusLabels.hasOwnProperty(key))
        return statusLabels[key];
    return raw.length > 0 ? raw : "组团中";
}

function isList(value) {
    return Array.isArray(value) || (!!value && typeof value === "object" && typeof value.length === "number");
}

function teamCurrentCount(team) {
    var source = team || {};
    var keys = ["paid_member_count", "current_members", "joined_count"];
    for (var i = 0; i < keys.length; ++i) {
        if (source[keys[i]] !== undefined)
            return Number(source[keys[i]]);
    }
    return isList(source.members) && source.members.length > 0 ? source.members.length : 0;
}

function teamTargetCount(team) {
    var source = team || {};
    return Number(source.member_count || source.capacity || source.max_members
                  || source.required_members || 0);
}

// What a game chip offers: the value sent as the seat's package_name and its label.
function gameValue(game) {
    var source = game || {};
    return String(source.package_name || source.game_id || source.id || source.value || "");
}

function gameLabel(game) {
    var source = game || {};
    return String(source.name || source.title || source.label || "游戏");
}

function gameAvailable(game) {
    return !game || game.available !== false;
}
