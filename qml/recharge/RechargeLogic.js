.pragma library

// Texts and amounts of the membership shop: membership titles and expiry,
// plan names, prices, units, badges and benefit rows, payment status words,
// order ids and amounts, and money as text; and the outline of the shop's
// idle controls. Every function is pure and total:
// a missing record or key falls back to a fixed text or to 0, because the
// callers are bindings that run before any data has arrived.

// The outline of a control not chosen (an unticked box, an idle chip, tab,
// field or outline button): the light theme's edge is too pale to show it on
// the shop's cards, its ink2 is not.
function idleOutline(lightMode, ink2, edge) {
    return lightMode ? ink2 : edge;
}

function isPresent(value) {
    return value !== undefined;
}

function isSet(value) {
    return value !== undefined && value !== null && value !== "";
}

function firstTruthy(object, keys) {
    if (!object)
        return undefined;
    for (var i = 0; i < keys.length; ++i) {
        var value = object[keys[i]];
        if (value)
            return value;
    }
    return undefined;
}

function firstPresent(object, keys) {
    if (!object)
        return undefined;
    for (var i = 0; i < keys.length; ++i) {
        var value = object[keys[i]];
        if (value !== undefined)
            return value;
    }
    return undefined;
}

function isList(value) {
    return value !== null && value !== undefined && typeof value !== "string"
            && (Array.isArray(value) || typeof value.length === "number");
}

// The numeric form of value when finite, else that of fallback (0 when the
// fallback is missing, falsy or not finite itself).
function number(value, fallback) {
    var n = Number(value);
    if (isFinite(n))
        return n;
    var f = fallback ? Number(fallback) : 0;
    return isFinite(f) ? f : 0;
}

function money(value) {
    var text = number(value, 0).toFixed(2);
    // A negative amount that rounds to nothing is no debt: show 0, not -0.
    if (Number(text) === 0)
        text = "0.00";
    if (text.slice(-3) === ".00")
        return text.slice(0, -3);
    if (/\.\d0$/.test(text))
        return text.slice(0, -1);
    return text;
}

function orderId(order) {
    if (!order)
        return 0;
    return number(firstTruthy(order, ["order_id", "id"]), 0);
}

function orderAmount(order) {
    if (!order)
        return 0;
    if (order.amount && isPresent(order.amount.order_price))
        return number(order.amount.order_price, 0);
    if (isPresent(order.pay_amount))
        return number(order.pay_amount, 0);
    if (isPresent(order.order_price))
        return number(order.order_price, 0);
    return number(order.price, 0);
}

var priceKeys = ["user_price", "price", "pay_price", "sale_price", "order_price", "current_price",
                 "final_price", "fee", "member_price", "vip_price", "discount_price", "monthly_price",
                 "annual_price", "unit_price", "pay_amount", "total_price", "amount"];

function productPrice(product, ipType) {
    if (!product)
        return 0;
    if (product.price_by_ip && isPresent(product.price_by_ip[ipType]))
        return number(product.price_by_ip[ipType], 0);
    if (product.prices && isPresent(product.prices[ipType]))
        return number(product.prices[ipType], 0);
    if (product.amount && isPresent(product.amount.order_price))
        return number(product.amount.order_price, 0);
    if (product.price_info && isPresent(product.price_info.order_price))
        return number(product.price_info.order_price, 0);
    if (product.price_info && isPresent(product.price_info.price))
        return number(product.price_info.price, 0);
    return number(firstPresent(product, priceKeys), 0);
}

// --- Plan texts ---

function productName(product, mode) {
    var name = firstTruthy(product, ["name", "title", "plan_name", "product_name", "package_name",
                                     "goods_name", "sku_name", "display_name", "label", "plan_label"]);
    if (name)
        return String(name);
    if (mode === "private")
        return "独享 IP 套餐";
    if (mode === "group")
        return "拼团套餐";
    return "共享套餐";
}

function productDescription(product, mode) {
    if (!product)
        return "";
    var text = firstTruthy(product, ["description", "subtitle", "note", "summary", "product_desc",
                                     "package_desc", "remark"]);
    if (text)
        return String(text);
    if (mode === "private")
        return "一人一址 · 安全独享";
    if (mode === "group")
        return "5-10 人成团 · 更低价";
    return "高性价比 · 共享节点";
}

function productUnit(product, mode) {
    var unit = firstTruthy(product, ["unit", "price_unit", "period_unit"]);
    if (unit)
        return String(unit);
    var days = product ? number(product.days, 0) : 0;
    return days >= 300 ? "/年" : "/月";
}

function productFlag(product) {
    var flag = firstTruthy(product, ["discount_label", "flag", "badge", "promotion", "tag",
                                     "corner_label", "marketing_label"]);
    return flag ? String(flag) : "";
}

var benefitSourceKeys = ["benefits", "features", "rights", "privileges", "perks", "package_contents",
                         "package_content", "contents", "content", "detail_items", "details",
                         "product_details", "selling_points", "highlights", "benefit_list",
                         "feature_list", "rights_list", "service_items", "service_contents", "included",
                         "includes", "package_detail", "plan_detail", "description_items"];

var labelledBenefits = [
    { title: "有效期", keys: ["duration_text", "period_text", "validity_text"] },
    { title: "流量", keys: ["traffic_text", "quota_text"] },
    { title: "带宽", keys: ["bandwidth_text", "speed_text"] },
    { title: "设备", keys: ["device_text", "device_limit_text"] },
    { title: "节点", keys: ["node_text", "node_scope_text"] },
    { title: "续费", keys: ["renewal_text", "renew_text"] }
];

var maximumBenefitRows = 6;

function benefitText(value) {
    return value === undefined || value === null ? "" : String(value).trim();
}

function BenefitRows() {
    this.rows = [];
}

BenefitRows.prototype.add = function (title, detail) {
    var t = benefitText(title);
    var d = benefitText(detail);
    if (t === "" && d !== "") {
        t = d;
        d = "";
    }
    if (t === "")
        return;
    for (var i = 0; i < this.rows.length; ++i) {
        if (this.rows[i].title === t && this.rows[i].detail === d)
            return;
    }
    this.rows.push({ title: t, detail: d });
};

// Lines, semicolons (either width) and bars between blanks separate benefits in a text.
var benefitSeparator = /\r?\n|;|；|\s\|\s/;

BenefitRows.prototype.takeIn = function (value) {
    if (value === undefined || value === null || value === "")
        return;
    if (typeof value === "string" || typeof value === "number") {
        var parts = String(value).split(benefitSeparator);
        for (var p = 0; p < parts.length; ++p)
            this.add(parts[p], "");
        return;
    }
    if (typeof value !== "object")
        return;
    if (isList(value)) {
        for (var i = 0; i < value.length; ++i)
            this.takeIn(value[i]);
        return;
    }
    this.takeInMap(value);
};

BenefitRows.prototype.takeInMap = function (map) {
    var title = firstTruthy(map, ["title", "name", "label", "text", "benefit", "feature", "right"]);
    var detail = firstTruthy(map, ["description", "desc", "note", "subtitle", "detail", "value"]);
    if (title || detail) {
        this.add(title, detail);
        return;
    }
    var nestedKeys = ["items", "list", "benefits", "features", "rights", "contents"];
    for (var n = 0; n < nestedKeys.length; ++n) {
        if (isPresent(map[nestedKeys[n]])) {
            this.takeIn(map[nestedKeys[n]]);
            return;
        }
    }
    for (var key in map) {
        var entry = map[key];
        if (typeof entry === "string" || typeof entry === "number")
            this.add(key, entry);
    }
};

function countOf(product, keys) {
    return number(firstTruthy(product, keys), 0);
}

function productBenefits(product, mode) {
    if (!product)
        return [];
    var rows = new BenefitRows();
    for (var s = 0; s < benefitSourceKeys.length; ++s)
        rows.takeIn(product[benefitSourceKeys[s]]);

    for (var l = 0; l < labelledBenefits.length; ++l) {
        var keys = labelledBenefits[l].keys;
        var text = firstTruthy(product, keys);
        if (!text)
            text = product[keys[keys.length - 1]];
        if (isSet(text))
            rows.add(labelledBenefits[l].title, text);
    }

    var days = countOf(product, ["valid_days", "duration_days", "days"]);
    if (days > 0)
        rows.add("有效期", days + "天");
    var devices = countOf(product, ["device_limit", "max_devices", "device_count"]);
    if (devices > 0)
        rows.add("设备数量", devices + "台");
    var limit = countOf(product, ["purchase_limit", "limit_count", "max_purchase_count"]);
    if (limit > 0)
        rows.add("购买限制", "每人限购" + limit + "次");
    if (product.auto_renew === false || product.is_auto_renew === false)
        rows.add("续费方式", "到期不自动续费");

    if (mode === "shared") {
        rows.add("节点类型", "共享节点");
    } else if (mode === "private") {
        rows.add("节点类型", "独享节点");
        rows.add("地址分配", "一人一址");
    } else if (mode === "group") {
        rows.add("节点类型", "独享节点");
        rows.add("成团方式", "多人拼团");
        var members = countOf(product, ["member_count", "team_size", "group_size", "people_count"]);
        if (members > 0)
            rows.add("成团人数", members + "人");
    }
    return rows.rows.slice(0, maximumBenefitRows);
}

// --- Membership texts ---

function isActiveMembership(m) {
    if (!m)
        return false;
    if (m.is_vip || m.active)
        return true;
    if (number(firstTruthy(m, ["vip_num", "vipNum"]) || 0, 0) > 0)
        return true;
    return m.status === "active" || m.status === "enabled";
}

function isPerpetualMembership(m) {
    if (!m)
        return false;
    return m.permanent === true || m.is_permanent === true || m.lifetime === true
            || m.status === "lifetime" || m.status === "permanent";
}

function twoDigits(value) {
    return value < 10 ? "0" + value : String(value);
}

function dateText(seconds) {
    var n = number(seconds, 0);
    if (n <= 0)
        return "未开通";
    var date = new Date(n * 1000);
    return date.getFullYear() + "-" + twoDigits(date.getMonth() + 1) + "-" + twoDigits(date.getDate());
}

function remainingDaysSuffix(m) {
    var days = isPresent(m.remaining_days) ? m.remaining_days : m.left_days;
    // A null count is no count: it would read "剩余 null 天".
    if (days === undefined || days === null)
        return "";
    return " · 剩余 " + days + " 天";
}

function expiryText(m, keys, unknownText) {
    var expiry = firstTruthy(m, keys);
    if (!expiry || number(expiry, 0) <= 0)
        return isPerpetualMembership(m) ? "永久有效" : unknownText;
    return dateText(expiry) + " 到期" + remainingDaysSuffix(m);
}

function membershipTitle(membership) {
    return isActiveMembership(membership) ? "尊享会员 · 生效中" : "尊享双链路加速 IP";
}

function membershipDescription(membership, loggedIn) {
    if (!loggedIn)
        return "登录后可同步订单与加速配置";
    if (!isActiveMembership(membership))
        return "选择适合你的购买方式，微信扫码即可开通";
    return expiryText(membership, ["vip_expire_at", "expire_at"], "会员已开通 · 到期时间未知");
}

function membershipExpiryText(membership) {
    if (!isActiveMembership(membership))
        return "未开通";
    return expiryText(membership, ["vip_expire_at", "expire_at", "end_time", "valid_until", "expire_time",
                                   "expired_at"], "到期时间未知");
}

var membershipTypeLabels = {
    "shared": "共享会员", "共享": "共享会员",
    "private": "独享会员", "独享": "独享会员",
    "group": "拼团会员", "拼团": "拼团会员", "团购": "拼团会员",
    "month": "月卡会员", "月卡": "月卡会员", "monthly": "月卡会员",
    "quarter": "季卡会员", "季卡": "季卡会员",
    "year": "年卡会员", "年卡": "年卡会员", "annual": "年卡会员",
    "lifetime": "终身会员", "终身": "终身会员", "永久": "终身会员"
};

function membershipTypeText(membership) {
    if (!isActiveMembership(membership))
        return "";
    var type = firstTruthy(membership, ["vip_type", "member_type", "plan_type", "type", "plan_name",
                                        "product_name"]);
    var raw = String(type || "").toLowerCase().replace(/[^a-z0-9\u4e00-\u9fa5]/g, "");
    if (raw === "")
        return "尊享会员";
    return membershipTypeLabels.hasOwnProperty(raw) ? membershipTypeLabels[raw] : raw;
}

// --- Status and lists ---

var paymentStatusWords = {
    "paid": "已支付",
    "pending_payment": "待支付",
    "unpaid": "待支付",
    "closed": "已关闭",
    "cancelled": "已关闭",
    "expired": "已过期",
    "refunded": "已退款",
    "exception": "支付异常"
};

function paymentStatusText(status) {
    if (!status)
        return "未知状态";
    var key = String(status);
    return paymentStatusWords.hasOwnProperty(key) ? paymentStatusWords[key] : key;
}

function listValue(object, keys) {
    if (!object || !keys)
        return [];
    for (var i = 0; i < keys.length; ++i) {
        var value = object[keys[i]];
        if (value !== null && value !== undefined
                && (Array.isArray(value) || typeof value.length === "number"))
            return value;
    }
    return [];
}
