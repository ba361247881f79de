import QtQuick
import QtTest
import Vessin

// The shop's text and amount library: every function over the records as the
// service sends them, including missing and odd values.
TestCase {
    id: testCase
    name: "RechargeLogic"

    function secondsOf(year, month, day) {
        return new Date(year, month - 1, day, 12, 0, 0).getTime() / 1000
    }

    function test_money_data() {
        return [
            { tag: "whole", value: 12, text: "12" },
            { tag: "one decimal", value: 12.5, text: "12.5" },
            { tag: "two decimals", value: 12.05, text: "12.05" },
            { tag: "numeric text", value: "19.90", text: "19.9" },
            { tag: "rounds up", value: 99.999, text: "100" },
            { tag: "binary sum", value: 0.1 + 0.2, text: "0.3" },
            { tag: "null", value: null, text: "0" },
            { tag: "absent", value: undefined, text: "0" },
            { tag: "not a number", value: "abc", text: "0" },
            { tag: "negative", value: -3, text: "-3" },
            { tag: "negative that rounds to zero", value: -0.001, text: "0" },
            { tag: "negative cents", value: -0.5, text: "-0.5" },
            { tag: "map", value: { order_price: 3 }, text: "0" }
        ]
    }

    function test_money(data) {
        compare(RechargeLogic.money(data.value), data.text)
    }

    function test_orderIdAndAmount_data() {
        return [
            { tag: "id after a zero order_id", order: { order_id: 0, id: "17" }, id: 17, amount: 0 },
            { tag: "order_id not a number", order: { order_id: "abc" }, id: 0, amount: 0 },
            { tag: "no order", order: undefined, id: 0, amount: 0 },
            { tag: "amount map first", order: { order_id: 5, amount: { order_price: "29.9" }, pay_amount: 10 },
              id: 5, amount: 29.9 },
            { tag: "plain number under amount is not read", order: { amount: 12, pay_amount: 10 }, id: 0, amount: 10 },
            { tag: "price text", order: { price: "5" }, id: 0, amount: 5 },
            { tag: "present zero wins", order: { amount: { order_price: 0 }, price: 30 }, id: 0, amount: 0 },
            { tag: "order_price before price", order: { order_price: 7, price: 9 }, id: 0, amount: 7 }
        ]
    }

    function test_orderIdAndAmount(data) {
        compare(RechargeLogic.orderId(data.order), data.id)
        compare(RechargeLogic.orderAmount(data.order), data.amount)
    }

    function test_productPrice_data() {
        return [
            { tag: "price by IP type", product: { price_by_ip: { dc: 9 }, price: 20 }, ipType: "dc", price: 9 },
            { tag: "other IP type", product: { price_by_ip: { dc: 9 }, price: 20 }, ipType: "home", price: 20 },
            { tag: "prices map", product: { prices: { "2": "15.5" }, price: 20 }, ipType: "2", price: 15.5 },
            { tag: "present null first key", product: { user_price: null, price: 20 }, ipType: "", price: 0 },
            { tag: "amount number last", product: { amount: 30 }, ipType: "", price: 30 },
            { tag: "amount map", product: { amount: { order_price: 12 }, price: 20 }, ipType: "", price: 12 },
            { tag: "price_info order_price", product: { price_info: { order_price: 8, price: 9 } }, ipType: "", price: 8 },
            { tag: "price_info price", product: { price_info: { price: 9 }, price: 20 }, ipType: "", price: 9 },
            { tag: "sale price", product: { sale_price: "11" }, ipType: "", price: 11 },
            { tag: "empty map", product: {}, ipType: "", price: 0 },
            { tag: "no product", product: null, ipType: "", price: 0 }
        ]
    }

    function test_productPrice(data) {
        compare(RechargeLogic.productPrice(data.product, data.ipType), data.price)
    }

    function test_planTexts_data() {
        return [
            { tag: "named shared", product: { title: "月卡", subtitle: "畅玩", unit: "/30天", badge: "热卖" }, mode: "shared",
              name: "月卡", description: "畅玩", unit: "/30天", flag: "热卖" },
            { tag: "private defaults", product: {}, mode: "private",
              name: "独享 IP 套餐", description: "一人一址 · 安全独享", unit: "/月", flag: "" },
            { tag: "group defaults", product: { days: 365 }, mode: "group",
              name: "拼团套餐", description: "5-10 人成团 · 更低价", unit: "/年", flag: "" },
            { tag: "unknown mode is shared", product: { days: "299" }, mode: "other",
              name: "共享套餐", description: "高性价比 · 共享节点", unit: "/月", flag: "" },
            { tag: "duration_days is no unit", product: { duration_days: 365, plan_label: "L" }, mode: "shared",
              name: "L", description: "高性价比 · 共享节点", unit: "/月", flag: "" },
            { tag: "no product", product: null, mode: "private",
              name: "独享 IP 套餐", description: "", unit: "/月", flag: "" }
        ]
    }

    function test_planTexts(data) {
        compare(RechargeLogic.productName(data.product, data.mode), data.name)
        compare(RechargeLogic.productDescription(data.product, data.mode), data.description)
        compare(RechargeLogic.productUnit(data.product, data.mode), data.unit)
        compare(RechargeLogic.productFlag(data.product), data.flag)
    }

    function row(title, detail) {
        return { title: title, detail: detail === undefined ? "" : detail }
    }

    function test_productBenefits_data() {
        return [
            { tag: "separators in a text", mode: "shared", product: { benefits: "A；B | C" },
              rows: [row("A"), row("B"), row("C"), row("节点类型", "共享节点")] },
            { tag: "line breaks and a bar without blanks", mode: "shared", product: { features: "A\r\nB\nC|D" },
              rows: [row("A"), row("B"), row("C|D"), row("节点类型", "共享节点")] },
            { tag: "days repeat the duration text", mode: "private", product: { days: 30, duration_text: "30天" },
              rows: [row("有效期", "30天"), row("节点类型", "独享节点"), row("地址分配", "一人一址")] },
            { tag: "first six rows only", mode: "private",
              product: { benefits: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"] },
              rows: [row("1"), row("2"), row("3"), row("4"), row("5"), row("6")] },
            { tag: "plain map of labels", mode: "shared", product: { contents: { "有效期": "30天", "设备": 3 } },
              rows: [row("有效期", "30天"), row("设备", "3"), row("节点类型", "共享节点")] },
            { tag: "detail becomes the title", mode: "shared", product: { features: [{ title: "", desc: "专线" }] },
              rows: [row("专线"), row("节点类型", "共享节点")] },
            { tag: "nested list in a map", mode: "shared", product: { rights: { items: ["X", { name: "Y", value: "1" }] } },
              rows: [row("X"), row("Y", "1"), row("节点类型", "共享节点")] },
            { tag: "counts and renewal", mode: "group",
              product: { device_limit: "2", purchase_limit: 1, auto_renew: false, member_count: "5" },
              rows: [row("设备数量", "2台"), row("购买限制", "每人限购1次"), row("续费方式", "到期不自动续费"),
                     row("节点类型", "独享节点"), row("成团方式", "多人拼团"), row("成团人数", "5人")] },
            { tag: "labelled texts fall back to the last key", mode: "other",
              product: { traffic_text: "", quota_text: "100G", renew_text: null, bandwidth_text: true },
              rows: [row("流量", "100G"), row("带宽", "true")] },
            { tag: "bools and empty values add nothing", mode: "other", product: { benefits: [true, null, "", "  "] },
              rows: [] },
            { tag: "no product", mode: "shared", product: null, rows: [] }
        ]
    }

    function test_productBenefits(data) {
        compare(RechargeLogic.productBenefits(data.product, data.mode), data.rows)
    }

    function test_membershipTexts_data() {
        var end = secondsOf(2026, 12, 1)
        return [
            { tag: "vip_num text", m: { vip_num: "2" }, loggedIn: true,
              title: "尊享会员 · 生效中", description: "会员已开通 · 到期时间未知", expiry: "到期时间未知", type: "尊享会员" },
            { tag: "expired status", m: { status: "expired", vip_type: "year" }, loggedIn: true,
              title: "尊享双链路加速 IP", description: "选择适合你的购买方式，微信扫码即可开通", expiry: "未开通", type: "" },
            { tag: "permanent", m: { is_vip: true, permanent: true }, loggedIn: true,
              title: "尊享会员 · 生效中", description: "永久有效", expiry: "永久有效", type: "尊享会员" },
            { tag: "status active", m: { status: "active", member_type: "Annual" }, loggedIn: true,
              title: "尊享会员 · 生效中", description: "会员已开通 · 到期时间未知", expiry: "到期时间未知", type: "年卡会员" },
            { tag: "lifetime with zero expiry", m: { is_vip: true, expire_at: 0, lifetime: true }, loggedIn: true,
              title: "尊享会员 · 生效中", description: "永久有效", expiry: "永久有效", type: "尊享会员" },
            { tag: "lifetime alone is not active", m: { lifetime: true }, loggedIn: true,
              title: "尊享双链路加速 IP", description: "选择适合你的购买方式，微信扫码即可开通", expiry: "未开通", type: "" },
            { tag: "signed out", m: { is_vip: true, vip_expire_at: end }, loggedIn: false,
              title: "尊享会员 · 生效中", description: "登录后可同步订单与加速配置", expiry: "2026-12-01 到期", type: "尊享会员" },
            { tag: "expiry with days left", m: { is_vip: true, vip_expire_at: end, remaining_days: 106, plan_type: "Year-Card" },
              loggedIn: true, title: "尊享会员 · 生效中", description: "2026-12-01 到期 · 剩余 106 天",
              expiry: "2026-12-01 到期 · 剩余 106 天", type: "yearcard" },
            { tag: "end_time only for the expiry text", m: { is_vip: true, end_time: end, left_days: 3, type: "季卡!" },
              loggedIn: true, title: "尊享会员 · 生效中", description: "会员已开通 · 到期时间未知",
              expiry: "2026-12-01 到期 · 剩余 3 天", type: "季卡会员" },
            { tag: "null days are no days", m: { enabled: 1, status: "enabled", expire_at: end, remaining_days: null },
              loggedIn: true, title: "尊享会员 · 生效中", description: "2026-12-01 到期", expiry: "2026-12-01 到期",
              type: "尊享会员" },
            { tag: "no membership", m: undefined, loggedIn: true,
              title: "尊享双链路加速 IP", description: "选择适合你的购买方式，微信扫码即可开通", expiry: "未开通", type: "" }
        ]
    }

    function test_membershipTexts(data) {
        compare(RechargeLogic.membershipTitle(data.m), data.title)
        compare(RechargeLogic.membershipDescription(data.m, data.loggedIn), data.description)
        compare(RechargeLogic.membershipExpiryText(data.m), data.expiry)
        compare(RechargeLogic.membershipTypeText(data.m), data.type)
    }

    function test_membershipTypeTable_data() {
        var table = {
            "shared": "共享会员", "共享": "共享会员", "private": "独享会员", "独享": "独享会员",
            "group": "拼团会员", "拼团": "拼团会员", "团购": "拼团会员", "month": "月卡会员", "月卡": "月卡会员",
            "monthly": "月卡会员", "quarter": "季卡会员", "季卡": "季卡会员", "year": "年卡会员", "年卡": "年卡会员",
            "annual": "年卡会员", "lifetime": "终身会员", "终身": "终身会员", "永久": "终身会员", "constructor": "constructor"
        }
        var rows = []
        for (var key in table)
            rows.push({ tag: key, type: key, label: table[key] })
        return rows
    }

    function test_membershipTypeTable(data) {
        compare(RechargeLogic.membershipTypeText({ is_vip: true, vip_type: data.type }), data.label)
    }

    function test_paymentStatusText_data() {
        return [
            { tag: "paid", status: "paid", text: "已支付" },
            { tag: "pending", status: "pending_payment", text: "待支付" },
            { tag: "unpaid", status: "unpaid", text: "待支付" },
            { tag: "closed", status: "closed", text: "已关闭" },
            { tag: "cancelled", status: "cancelled", text: "已关闭" },
            { tag: "expired", status: "expired", text: "已过期" },
            { tag: "refunded", status: "refunded", text: "已退款" },
            { tag: "exception", status: "exception", text: "支付异常" },
            { tag: "case matters", status: "PAID", text: "PAID" },
            { tag: "unlisted", status: "waiting", text: "waiting" },
            { tag: "empty", status: "", text: "未知状态" },
            { tag: "missing", status: undefined, text: "未知状态" }
        ]
    }

    function test_paymentStatusText(data) {
        compare(RechargeLogic.paymentStatusText(data.status), data.text)
    }

    function test_listValue_data() {
        return [
            { tag: "first key holding a list", object: { games: [], available_games: [1] },
              keys: ["available_games", "games"], list: [1] },
            { tag: "empty list counts", object: { games: [], available_games: [1] },
              keys: ["games", "available_games"], list: [] },
            { tag: "null and maps are skipped", object: { a: null, b: { x: 1 }, c: [2] }, keys: ["a", "b", "c"], list: [2] },
            { tag: "nothing", object: { a: 1 }, keys: ["a"], list: [] },
            { tag: "no object", object: null, keys: ["a"], list: [] }
        ]
    }

    function test_listValue(data) {
        compare(RechargeLogic.listValue(data.object, data.keys), data.list)
    }

    function test_listValueKeepsTheStoresList() {
        // A list handed over by the store is returned as it is.
        var stored = globalData.games
        verify(stored !== undefined)
        compare(RechargeLogic.listValue({ games: stored }, ["games"]).length, stored.length)
    }
}
