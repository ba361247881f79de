.pragma library
.import "WindowLogic.js" as WindowLogic

// Pure helpers of the window's route and node controller: node keys, the
// automatic choice, the configuration text and the node kinds.

// The first non-empty of the node's fields, as text; "" when none.
function firstText(node, keys) {
    if (!node)
        return ""
    for (var i = 0; i < keys.length; ++i) {
        var text = WindowLogic.textOf(node[keys[i]])
        if (text.length > 0)
            return text
    }
    return ""
}

// The key remembered per game and looked for in a new route list.
function stableKey(node) {
    return firstText(node, ["id", "node_id", "route_id", "key", "web_url", "webUrl", "connect_host", "connectHost",
                            "name"])
}

// Of the nodes that are not full: the first whose stable key equals target,
// else the first one; null when every node is full or there is none.
function choose(nodes, target) {
    var fallback = null
    for (var i = 0; i < nodes.length; ++i) {
        var node = nodes[i]
        if (!node || node.full === true)
            continue
        if (!fallback)
            fallback = node
        var key = stableKey(node)
        if (target.length > 0 && key.length > 0 && key === target)
            return node
    }
    return fallback
}

// The node's configuration as the engine takes it: a text unchanged, a map
// or list as compact JSON; "" when the node carries none.
function configText(node) {
    var config = node ? (node.config || node.config_json || node.runtime_config) : undefined
    if (!config)
        return ""
    return typeof config === "string" ? config : JSON.stringify(config)
}

var kindKeywords = [
    { kind: "native", words: ["native_list", "home_list", "native", "原生", "住宅"] },
    { kind: "idc", words: ["idc_list", "idc", "机房"] },
    { kind: "isp", words: ["isp_list", "isp", "运营商"] },
    { kind: "shared", words: ["shared_list", "shared", "共享"] }
]

function kind(node) {
    var fields = ["source_group", "source", "type", "type_name", "name", "note"]
    var text = fields.map(function(field) { return WindowLogic.textOf(node ? node[field] : undefined) }).join(" ").toLowerCase()
    for (var i = 0; i < kindKeywords.length; ++i) {
        var row = kindKeywords[i]
        for (var w = 0; w < row.words.length; ++w) {
            if (text.indexOf(row.words[w]) >= 0)
                return row.kind
        }
    }
    return "standard"
}

var kindLabels = {
    "native": "原生住宅",
    "shared": "共享节点",
    "idc": "IDC 专线",
    "isp": "运营商",
    "standard": "专线节点"
}

var kindIcons = {
    "native": "shield",
    "shared": "globe",
    "idc": "link",
    "isp": "bolt",
    "standard": "globe"
}

function kindLabel(node) {
    return kindLabels[kind(node)]
}

function typeLabel(node) {
    return kind(node) === "shared" ? "共享节点" : "独享节点"
}

function detailLabel(node) {
    var note = WindowLogic.textOf(node ? node.note : undefined) || "可用线路"
    var nodeKind = kind(node)
    return nodeKind === "shared" ? note : kindLabels[nodeKind] + " · " + note
}

// The kind's colour; native and shared take the palette's neon and primary.
function kindColor(node, neon, primary) {
    var colors = { "native": neon, "shared": primary, "idc": "#a879ff", "isp": "#ffb14d", "standard": "#49d8ff" }
    return colors[kind(node)]
}

function kindIcon(node) {
    return kindIcons[kind(node)]
}
