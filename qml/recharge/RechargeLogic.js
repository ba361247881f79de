.pragma library

// Texts of the membership shop. The service names one thing under many keys,
// so most functions try a fixed list of keys in a fixed order.

function firstTruthy(object, keys) {
    if (!object)
        return undefined
    for (var i = 0; i < keys.length; ++i) {
        if (object[keys[i]])
            return object[keys[i]]
    }
    return undefined
}

// The numeric form of value when finite, else that of fallback (0 when falsy).
function number(value, fallback) {
    var read = Number(value)
    if (value !== undefined && typeof value !== "object" && isFinite(read))
        return read
    if (value === null)
        return 0
    var fallbackRead = Number(fallback)
    return fallback && isFinite(fallbackRead) ? fallbackRead : 0
}

function isActiveMembership(m) {
    if (!m)
        return false
    return !!m.is_vip || !!m.active || number(firstTruthy(m, ["vip_num", "vipNum"]), 0) > 0
        || m.status === "active" || m.status === "enabled"
}

function isPerpetualMembership(m) {
    return m.permanent === true || m.is_permanent === true || m.lifetime === true
        || m.status === "lifetime" || m.status === "permanent"
}

function twoDigits(value) {
    return value < 10 ? "0" + value : String(value)
}

// Local date of a Unix time in seconds as year-month-day; "未开通" for 0 or less.
function dateText(seconds) {
    var value = number(seconds, 0)
    if (value <= 0)
        return "未开通"
    var date = new Date(value * 1000)
    return date.getFullYear() + "-" + twoDigits(date.getMonth() + 1) + "-" + twoDigits(date.getDate())
}

function remainingDaysSuffix(m) {
    var days = m.remaining_days !== undefined ? m.remaining_days : m.left_days
    return days !== undefined ? " · 剩余 " + days + " 天" : ""
}

function expiryText(m, keys, unknownText) {
    var expiry = number(firstTruthy(m, keys), 0)
    if (expiry <= 0)
        return isPerpetualMembership(m) ? "永久有效" : unknownText
    return dateText(expiry) + " 到期" + remainingDaysSuffix(m)
}

function membershipExpiryText(membership) {
    if (!isActiveMembership(membership))
        return "未开通"
    return expiryText(membership,
                      ["vip_expire_at", "expire_at", "end_time", "valid_until", "expire_time", "expired_at"],
                      "到期时间未知")
}

var membershipTypeLabels = {
    "shared": "共享会员", "共享": "共享会员",
    "private": "独享会员", "独享": "独享会员",
    "group": "拼团会员", "拼团": "拼团会员", "团购": "拼团会员",
    "month": "月卡会员", "月卡": "月卡会员", "monthly": "月卡会员",
    "quarter": "季卡会员", "季卡": "季卡会员",
    "year": "年卡会员", "年卡": "年卡会员", "annual": "年卡会员",
    "lifetime": "终身会员", "终身": "终身会员", "永久": "终身会员"
}

function membershipTypeText(membership) {
    if (!isActiveMembership(membership))
        return ""
    var type = firstTruthy(membership, ["vip_type", "member_type", "plan_type", "type", "plan_name", "product_name"])
    var raw = String(type === undefined ? "" : type).toLowerCase().replace(/[^a-z0-9\u4e00-\u9fa5]/g, "")
    if (raw.length === 0)
        return "尊享会员"
    return membershipTypeLabels.hasOwnProperty(raw) ? membershipTypeLabels[raw] : raw
}
