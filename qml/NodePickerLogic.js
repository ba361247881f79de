.pragma library
.import "WindowLogic.js" as WindowLogic

// Pure helpers of the node picker's route rows.

// How many routes the picker offers for choice; the rest stand as full rows.
var selectableCount = 7

// The key that tells rows apart: the first of id, node_id, route_id, key and
// name that is set (not empty, 0 or false), as text; "" when none is.
function identityKey(node) {
    if (!node)
        return ""
    var keys = ["id", "node_id", "route_id", "key", "name"]
    for (var i = 0; i < keys.length; ++i) {
        if (WindowLogic.isSet(node[keys[i]]))
            return WindowLogic.textOf(node[keys[i]])
    }
    return ""
}

function nameOf(node) {
    return WindowLogic.textOf(node ? node.name : undefined)
}

function isSelected(node, selectedNode) {
    var key = identityKey(node)
    return key.length > 0 && key === identityKey(selectedNode)
}

function count(value) {
    var number = Number(value)
    return isFinite(number) ? Math.trunc(number) : 0
}

// "cur/cap" while the route names a capacity; otherwise "可用" for a route
// that can be chosen and "满载" for a full one.
function loadText(node, full) {
    var cap = count(node ? node.cap : 0)
    if (cap > 0)
        return count(node.cur) + "/" + cap
    return full ? "满载" : "可用"
}

function selectable(nodes) {
    return WindowLogic.isList(nodes) ? Array.prototype.slice.call(nodes, 0, selectableCount) : []
}

function full(nodes) {
    return WindowLogic.isList(nodes) ? Array.prototype.slice.call(nodes, selectableCount) : []
}

// The detail line of a full row: no note, only that the route is full.
function fullDetail(kind, kindLabel) {
    return kind === "shared" ? "线路已满" : kindLabel + " · 线路已满"
}
