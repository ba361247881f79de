.pragma library
.import "RechargeLogic.js" as Logic

// The purchase page's list and order-body rules, kept apart from the page so
// that each rule reads as a function of its inputs: which plans and choices
// are offered, the order body of a plan and of a leader seat, the group query
// of an order, and the amount comparison. Nothing here holds state.

var gameValueKeys = ["package_name", "game_id", "id", "value", "code"];
var gameTextKeys = ["name", "title", "label", "value"];

var payloadSourceKeys = ["order_payload", "purchase_payload", "create_payload", "order_params",
                         "create_params", "request_payload", "create_request", "order_request",
                         "request", "params", "selection", "payload"];

var selectorKeys = ["product_id", "plan_id", "sku_id", "goods_id", "package_id",
                    "product_code", "plan_code", "sku_code", "package_code",
                    "product_key", "plan_key", "sku_key", "package_key",
                    "code", "key", "slug", "id", "plan", "sku", "package", "product",
                    "product_type", "purchase_type", "plan_type", "package_type", "type",
                    "duration", "duration_days", "days", "months", "period", "cycle", "tier",
                    "node_type_id", "node_type_key", "region_id", "region_key", "region",
                    "ip_type"];

var productIdKeys = ["product_id", "plan_id", "sku_id", "goods_id", "package_id"];

// Amounts from the service are decimal yuan carried in binary doubles: a
// difference of exactly 0.005 may come out a hair above it, and still passes.
var amountTolerance = 0.005;
var amountRoundingSlack = 1e-9;

function textOf(value) {
    return value === undefined || value === null ? "" : String(value);
}

function isMap(value) {
    return value !== null && typeof value === "object" && !Logic.isList(value);
}

function copyMap(source) {
    var copy = {};
    if (!isMap(source))
        return copy;
    for (var key in source)
        copy[key] = source[key];
    return copy;
}

function hasKeys(map) {
    if (!map)
        return false;
    for (var key in map)
        return true;
    return false;
}

function optionSource(option) {
    if (!option)
        return {};
    return option.raw ? option.raw : option;
}

function findOption(options, value) {
    var wanted = textOf(value);
    if (!options)
        return null;
    for (var i = 0; i < options.length; ++i) {
        if (options[i] && textOf(options[i].value) === wanted)
            return options[i];
    }
    return null;
}

// --- Orders ---

function isGroupOrder(order) {
    var o = order || {};
    var type = textOf(Logic.firstTruthy(o, ["product_type", "order_type", "type"])).toLowerCase();
    return type.indexOf("group") >= 0 || !!o.group_id || !!o.group_status || !!o.team_code;
}

function groupOrdersOf(orders) {
    var result = [];
    if (!orders)
        return result;
    for (var i = 0; i < orders.length; ++i) {
        if (isGroupOrder(orders[i]))
            result.push(orders[i]);
    }
    return result;
}

function findOrder(orders, id) {
    if (!orders)
        return null;
    for (var i = 0; i < orders.length; ++i) {
        if (Logic.orderId(orders[i]) === id)
            return orders[i];
    }
    return null;
}

function statusObject(data) {
    if (data && data.order)
        return data.order;
    return data ? data : {};
}

// The group-detail request of an order carries exactly one key: its team id,
// else its group id, else its team code, else the order id itself.
function groupDetailQuery(order, orderId) {
    var o = order || {};
    var group = isMap(o.group) ? o.group : {};
    var teamId = Logic.number(o.team_id || group.team_id, 0);
    if (teamId > 0)
        return { team_id: teamId };
    var groupId = Logic.number(o.group_id || group.group_id || group.id, 0);
    if (groupId > 0)
        return { group_id: groupId };
    var teamCode = textOf(o.team_code || group.team_code);
    if (teamCode !== "")
        return { team_code: teamCode };
    return { order_id: orderId };
}

// The team of a group record, then the record itself, then the order and its
// group (or team) map: the four places that may carry the team's code and type.
function groupPlaces(group, order) {
    var g = group || {};
    var team = g.team ? g.team : g;
    var o = order || {};
    var orderGroup = o.group ? o.group : (o.team ? o.team : {});
    return [team, g, o, orderGroup];
}

function hasGroupCode(group, order) {
    var places = groupPlaces(group, order);
    for (var i = 0; i < places.length; ++i) {
        if (places[i].team_code)
            return true;
    }
    return false;
}

function groupTeamType(group, order) {
    var places = groupPlaces(group, order);
    for (var i = 0; i < places.length; ++i) {
        if (places[i].team_type)
            return String(places[i].team_type).toLowerCase();
    }
    return "normal";
}

// --- Offered plans and choices ---

function teamCountOf(product) {
    var count = Logic.firstPresent(product, ["member_count", "team_size", "group_size", "people_count"]);
    return count === undefined ? NaN : Number(count);
}

function nodeOf(product) {
    return Logic.firstPresent(product, ["node_type_key", "node_type_id", "ip_type"]);
}

function privateNodeOf(product) {
    return Logic.firstPresent(product, ["node_type_key", "node_type_id"]);
}

function privateRegionOf(product) {
    return Logic.firstPresent(product, ["region_key", "region_id"]);
}

// Group plans narrow to the chosen team size and IP type, each only where the
// plans carry that kind of data at all.
function offeredProducts(mode, products, teamSize, ipType) {
    var list = products || [];
    if (mode !== "group")
        return list;
    var hasTeamData = false;
    var hasNodeData = false;
    for (var i = 0; i < list.length; ++i) {
        var product = list[i] || {};
        if (teamCountOf(product) > 0)
            hasTeamData = true;
        if (textOf(nodeOf(product)) !== "")
            hasNodeData = true;
    }
    if (!hasTeamData && !hasNodeData)
        return list;
    var offered = [];
    for (var j = 0; j < list.length; ++j) {
        var p = list[j] || {};
        var sizeFits = teamSize <= 0 || !hasTeamData || teamCountOf(p) === Number(teamSize);
        var nodeFits = ipType === "" || !hasNodeData || textOf(nodeOf(p)) === ipType;
        if (sizeFits && nodeFits)
            offered.push(list[j]);
    }
    return offered;
}

// Private regions come from the plans of the chosen IP type, each region once,
// named by the first plan that offers it; without any, the prepared regions.
function privateRegionOptions(mode, products, ipType, regionOptions) {
    if (mode !== "private")
        return regionOptions;
    var choices = [];
    var taken = {};
    var list = products || [];
    for (var i = 0; i < list.length; ++i) {
        var product = list[i] || {};
        if (ipType !== "" && textOf(privateNodeOf(product)) !== ipType)
            continue;
        var region = privateRegionOf(product);
        var key = textOf(region);
        if (key === "" || taken.hasOwnProperty(key))
            continue;
        taken[key] = true;
        choices.push({ value: region, text: Logic.isSet(product.region_name) ? textOf(product.region_name) : key });
    }
    return choices.length > 0 ? choices : regionOptions;
}

function firstTextOf(item, keys) {
    for (var i = 0; i < keys.length; ++i) {
        var text = textOf(item[keys[i]]);
        if (text !== "")
            return text;
    }
    return "";
}

function normalizedOptions(list, valueKeys, textKeys) {
    var options = [];
    if (!list)
        return options;
    for (var i = 0; i < list.length; ++i) {
        var item = list[i];
        if (item === undefined || item === null)
            continue;
        if (typeof item !== "object") {
            options.push({ value: String(item), text: String(item) });
            continue;
        }
        var value = firstTextOf(item, valueKeys);
        if (value === "")
            continue;
        var text = firstTextOf(item, textKeys);
        options.push({ value: value, text: text !== "" ? text : value, raw: item });
    }
    return options;
}

function catalogueGameOptions(games) {
    return normalizedOptions(games, gameValueKeys, gameTextKeys);
}

function gameSelectorOptions(gameOptions, games) {
    return gameOptions && gameOptions.length > 0 ? gameOptions : catalogueGameOptions(games);
}

function containsOptionValue(options, value) {
    return findOption(options, value) !== null;
}

function privateProductIndex(products, ipType, region) {
    var list = products || [];
    for (var i = 0; i < list.length; ++i) {
        var product = list[i] || {};
        if (textOf(privateNodeOf(product)) === ipType && textOf(privateRegionOf(product)) === region)
            return i;
    }
    return -1;
}

// --- Order bodies ---

function parsedSource(source) {
    if (typeof source !== "string")
        return isMap(source) ? source : null;
    try {
        var parsed = JSON.parse(source);
        // Only an object can be an order body; a number or a list is no source.
        return isMap(parsed) ? parsed : null;
    } catch (error) {
        return null;
    }
}

// The order body of one plan: its payload source, then its own selector keys
// where the source has none; a product code never becomes a product_id.
function productPayload(product) {
    if (!product)
        return {};
    var payload = copyMap(parsedSource(Logic.firstTruthy(product, payloadSourceKeys)));
    for (var i = 0; i < selectorKeys.length; ++i) {
        var key = selectorKeys[i];
        if (Logic.isSet(product[key]) && payload[key] === undefined)
            payload[key] = product[key];
    }
    if (payload.product_id === undefined) {
        var id = Logic.firstTruthy(product, productIdKeys);
        if (!id)
            id = product.id;
        if (Logic.isSet(id))
            payload.product_id = id;
    }
    return payload;
}

function copyPresent(target, source, keys) {
    for (var i = 0; i < keys.length; ++i) {
        if (source && source[keys[i]] !== undefined)
            target[keys[i]] = source[keys[i]];
    }
}

// The private order follows both selectors: the chosen plan's own node and
// region ids win over those of the options, since one region key can exist
// under several node types.
function addPrivateSelection(payload, choice) {
    if (choice.ipType !== "") {
        payload.ip_type = choice.ipType;
        copyPresent(payload, optionSource(findOption(choice.ipOptions, choice.ipType)),
                    ["node_type_id", "node_type_key"]);
    }
    payload.region = choice.region;
    copyPresent(payload, optionSource(findOption(choice.regionOptions, choice.region)), ["region_id", "region_key"]);
    var index = privateProductIndex(choice.products, choice.ipType, choice.region);
    if (index >= 0)
        copyPresent(payload, choice.products[index], ["node_type_id", "node_type_key", "region_id", "region_key"]);
    return payload;
}

// The service knows a group game by its package name, not by the catalogue's id.
function addGroupSelection(payload, choice) {
    if (choice.ipType !== "")
        payload.ip_type = choice.ipType;
    if (choice.teamSize > 0)
        payload.member_count = Number(choice.teamSize);
    var option = findOption(choice.gameOptions, choice.gameId);
    var game = option ? optionSource(option) : {};
    if (game.package_name)
        payload.package_name = game.package_name;
    else if (choice.gameId.indexOf(".") >= 0)
        payload.package_name = choice.gameId;
    if (game.game_id !== undefined)
        payload.game_id = game.game_id;
    else if (game.id !== undefined)
        payload.game_id = game.id;
    else
        delete payload.game_id;
    if (payload.node_type_id !== undefined && Number(payload.node_type_id) > 0)
        payload.node_type_id = Number(payload.node_type_id);
    return payload;
}

function leaderSeatSelection(team, code, gameId) {
    var payload = copyMap(team.join_payload || team.order_payload);
    payload.team_code = code;
    payload.package_name = gameId;
    delete payload.game_id;
    return payload;
}

// --- Leader seats ---

function normalizedCode(code) {
    return textOf(code).trim().toUpperCase();
}

// The store holds the team received last, whoever asked for it: it stands for
// the user's seat only while it is the team of the code the user queried.
function leaderTeamMatches(team, queriedCode) {
    if (!team || !team.team_code)
        return false;
    var code = normalizedCode(team.team_code);
    return code !== "" && code === normalizedCode(queriedCode);
}

function leaderSeatPrice(team) {
    if (!team)
        return 0;
    var amount = Logic.orderAmount(team);
    if (amount > 0)
        return amount;
    var value = Logic.firstTruthy(team, ["amount", "price", "member_price", "seat_price"]);
    if (isMap(value))
        value = value.order_price !== undefined ? value.order_price : value.price;
    var price = value ? Logic.number(value, 0) : 0;
    return price > 0 ? price : 0;
}

function leaderTeamIdForCode(teams, code) {
    if (!teams)
        return 0;
    for (var i = 0; i < teams.length; ++i) {
        var team = teams[i];
        if (team && normalizedCode(team.team_code) === code)
            return team.team_id ? Logic.number(team.team_id, 0) : 0;
    }
    return 0;
}

// --- Payment ---

function amountsMismatch(expected, actual) {
    return expected > 0 && actual > 0 && Math.abs(expected - actual) > amountTolerance + amountRoundingSlack;
}

function localSeconds() {
    return Math.floor(Date.now() / 1000);
}

function serverOffset(serverTime) {
    var server = Logic.number(serverTime, 0);
    return server ? Math.floor(server) - localSeconds() : 0;
}
