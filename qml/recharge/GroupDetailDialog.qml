pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vessin
import "RechargeLogic.js" as Logic

// "我的拼团": the user's group orders on the left, one group purchase on the right.
// Passive: the page binds the stored group record and its group orders, and answers
// closeRequested, orderRequested(order) and refreshRequested.
Item {
    id: root

    property bool opened: false
    property bool loading: false
    property var group: ({})
    property var orders: []
    // A whole number that may exceed 32 bits.
    property double selectedOrderId: 0
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color neon: "#3dffa8"
    property color edge: "#48ffffff"

    signal closeRequested()
    signal orderRequested(var order)
    signal refreshRequested()

    readonly property var team: group ? (group.team || group) : ({})
    readonly property var selectedOrder: findOrder(orders, selectedOrderId)
    readonly property var selectedOrderGroup: selectedOrder.group || selectedOrder.team || ({})
    readonly property bool selectedOrderPaid: orderCountsAsPaid(selectedOrder)
    readonly property var serverMembers: isList(team.members) ? team.members : []
    readonly property var members: serverMembers.length > 0 ? serverMembers
                                   : (selectedOrderPaid ? [ownMember(selectedOrder)] : [])
    readonly property int serverCurrentCount: toInt(firstPresent([
        team.current_members, team.joined_count, team.member_count_current,
        team.paid_member_count, team.paid_members, selectedOrderGroup.paid_member_count,
        filledCount(serverMembers)], 0))
    readonly property int currentCount: Math.max(serverCurrentCount, selectedOrderPaid ? 1 : 0)
    readonly property int targetCount: toInt(firstPresent([
        team.capacity, team.max_members, team.required_members, team.team_size,
        team.member_count, selectedOrderGroup.member_count], 0))
    readonly property string teamCode: String(firstPresent([
        team.team_code, groupKey("team_code"), selectedOrder.team_code,
        selectedOrderGroup.team_code], ""))
    readonly property string teamType: String(firstPresent([
        team.team_type, groupKey("team_type"), selectedOrder.team_type,
        selectedOrderGroup.team_type], "normal")).toLowerCase()
    readonly property bool leaderTeam: teamType === "leader"
    // A whole number that may exceed 32 bits.
    readonly property double teamId: wholeNumber(firstPresent([
        team.team_id, groupKey("team_id"), selectedOrder.team_id, selectedOrderGroup.team_id], 0))
    readonly property string identityLabel: leaderTeam ? "团码" : "拼团编号"
    readonly property string identityValue: leaderTeam ? (teamCode || "生成中，请刷新")
                                                       : (teamId > 0 ? "#" + teamId : "—")
    readonly property string statusText: statusWords(String(firstPresent([
        team.status_text, team.group_status, team.status, groupKey("group_status"),
        selectedOrderGroup.team_status, selectedOrderGroup.waiting_status], "forming")))
    readonly property bool hasOrders: !!orders && orders.length > 0
    readonly property string groupTitle: String(firstPresent([team.name, team.title], "普通拼团详情"))
    readonly property string progressText: targetCount > 0 ? currentCount + " / " + targetCount + " 人"
                                                           : currentCount + " 人"
    readonly property string nodeText: String(firstPresent([team.node_type_name, team.node_name,
                                                            team.region_name, team.region_key], "—"))
    readonly property bool groupFormed: statusText === "已成团"
    readonly property color tileFill: lightMode ? "#28ffffff" : "#0de6eefa"

    function firstPresent(values, fallback) {
        for (let i = 0; i < values.length; ++i) {
            if (values[i])
                return values[i]
        }
        return fallback
    }

    function toInt(value) {
        return Number(value) | 0
    }

    function wholeNumber(value) {
        return Math.trunc(Logic.number(value, 0))
    }

    function isList(value) {
        return Array.isArray(value) || (!!value && typeof value === "object" && typeof value.length === "number")
    }

    // A null entry of the service's member list is a seat nobody holds yet.
    function isMember(entry) {
        return entry !== null && entry !== undefined
    }

    function filledCount(list) {
        let count = 0
        for (let i = 0; i < list.length; ++i) {
            if (isMember(list[i]))
                ++count
        }
        return count
    }

    function groupKey(key) {
        return group ? group[key] : undefined
    }

    function findOrder(list, id) {
        const count = list ? list.length : 0
        for (let i = 0; i < count; ++i) {
            if (Logic.orderId(list[i]) === id)
                return list[i]
        }
        return {}
    }

    function orderCountsAsPaid(order) {
        if (String(order.payment_status || "").toLowerCase() === "paid")
            return true
        const state = String(order.order_status || order.status || "").toLowerCase()
        return ["paid", "pending_activation", "active", "completed"].indexOf(state) >= 0
    }

    // Before the service lists the user in the team, a paid order still stands for one seat.
    function ownMember(order) {
        return {
            nickname: "我",
            game_name: firstPresent([order.game_name, order.game_title, order.title,
                                     order.product_name], "已选游戏"),
            package_name: order.package_name || "",
            pay_status: "paid",
            status: "joined"
        }
    }

    function statusWords(status) {
        switch (status) {
        case "forming":
        case "waiting":
        case "":
            return "组团中"
        case "formed":
        case "active":
        case "completed":
            return "已成团"
        case "expired":
        case "closed":
            return "已结束"
        default:
            return status
        }
    }

    function orderTitle(order) {
        const source = order || {}
        return firstPresent([source.product_name, source.plan_name, source.title], "普通拼团")
    }

    function gameTitle(game) {
        const source = game || {}
        return firstPresent([source.name, source.title, source.game_name, source.package_name], "待分配游戏")
    }

    function seatNumber(index) {
        const seat = index + 1
        return seat < 10 ? "0" + seat : String(seat)
    }

    function memberText(member) {
        return (member.nickname ? member.nickname + " · " : "") + gameTitle(member)
    }

    function memberState(member) {
        if (member.status_text)
            return String(member.status_text)
        if (member.pay_status === "paid")
            return "已支付"
        return member.status ? String(member.status) : "已加入"
    }

    visible: opened
    z: 85

    DialogMask {
        objectName: "groupMask"
        color: root.lightMode ? "#66000000" : "#98000000"
    }

    GlassCard {
        id: groupDialogCard
        objectName: "groupDialogCard"
        anchors.centerIn: parent
        width: Math.min(980, root.width - 70)
        height: Math.min(620, root.height - 54)
        lightMode: root.lightMode
        color: root.lightMode ? "#f7edf2f9" : "#f4070c18"
        radius: 22

        Text {
            x: 24
            y: 20
            text: "我的拼团"
            color: root.ink
            font.pixelSize: 19
            font.weight: 590
        }

        Text {
            x: 24
            y: 49
            text: "查看普通拼团的成员席位和成团进度；团长团请前往团长中心"
            color: root.ink3
            font.pixelSize: 11
        }

        DialogCloseButton {
            objectName: "closeButton"
            x: groupDialogCard.width - 54
            y: 16
            iconColor: root.ink3
            onClicked: root.closeRequested()
        }

        Row {
            id: body
            x: 20
            y: 82
            width: groupDialogCard.width - 40
            height: groupDialogCard.height - 102
            spacing: 14

            GlassCard {
                id: orderCard
                objectName: "orderCard"
                width: 260
                height: body.height
                radius: 15
                lightMode: root.lightMode

                Text {
                    x: 16
                    y: 14
                    text: "拼团订单"
                    color: root.ink2
                    font.pixelSize: 13
                    font.weight: 590
                }

                Text {
                    objectName: "noOrdersText"
                    anchors.centerIn: parent
                    visible: !root.hasOrders
                    text: "暂无拼团记录"
                    color: root.ink3
                    font.pixelSize: 11
                }

                ListView {
                    id: orderList
                    objectName: "orderList"
                    x: 10
                    y: 44
                    width: orderCard.width - 20
                    height: orderCard.height - 54
                    clip: true
                    spacing: 7
                    model: root.orders

                    delegate: Rectangle {
                        id: orderRow
                        required property var modelData
                        readonly property bool selected: Logic.orderId(modelData) === root.selectedOrderId

                        width: orderList.width
                        height: 64
                        radius: 10
                        color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"
                        border.width: 1
                        border.color: selected ? root.primary : root.edge

                        Column {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: orderRow.width - 24
                            spacing: 4

                            Text {
                                objectName: "orderTitle"
                                width: parent.width
                                text: root.orderTitle(orderRow.modelData)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: root.ink
                                font.pixelSize: 11
                                font.weight: 590
                            }

                            Text {
                                objectName: "orderNumber"
                                text: "订单号 " + Logic.orderId(orderRow.modelData)
                                color: root.ink3
                                font.pixelSize: 9
                            }

                            Text {
                                objectName: "orderStatusLine"
                                text: Logic.paymentStatusText(orderRow.modelData.payment_status)
                                      + " · ¥" + Logic.money(Logic.orderAmount(orderRow.modelData))
                                textFormat: Text.PlainText
                                color: orderRow.modelData.payment_status === "paid" ? root.neon : root.ink3
                                font.pixelSize: 9
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.orderRequested(orderRow.modelData)
                        }
                    }
                }
            }

            GlassCard {
                id: groupCard
                objectName: "groupCard"
                width: body.width - 274
                height: body.height
                radius: 15
                lightMode: root.lightMode

                Text {
                    objectName: "noGroupText"
                    anchors.centerIn: parent
                    visible: !root.hasOrders
                    text: "支付成功的普通拼团会显示在这里"
                    color: root.ink3
                    font.pixelSize: 12
                }

                Item {
                    id: groupContent
                    objectName: "groupContent"
                    anchors.fill: parent
                    anchors.margins: 18
                    visible: root.hasOrders

                    Row {
                        Text {
                            objectName: "groupTitle"
                            width: groupContent.width - 190
                            text: root.groupTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root.ink
                            font.pixelSize: 16
                            font.weight: 590
                        }

                        Rectangle {
                            objectName: "statusPill"
                            width: 82
                            height: 28
                            radius: 14
                            color: root.groupFormed ? "#183dffa8" : "#1850aaff"
                            border.width: 1
                            border.color: root.groupFormed ? root.neon : root.primary

                            Text {
                                objectName: "statusPillText"
                                anchors.centerIn: parent
                                text: root.statusText
                                textFormat: Text.PlainText
                                color: root.groupFormed ? root.neon : root.primary
                                font.pixelSize: 10
                            }
                        }

                        OutlineButton {
                            objectName: "refreshPill"
                            width: 86
                            height: 28
                            radius: 14
                            border.color: Logic.idleOutline(root.lightMode, root.ink2, root.edge)
                            text: root.loading ? "刷新中…" : "刷新状态"
                            textColor: root.ink2
                            fontSize: 10
                            clickable: !root.loading
                            onClicked: root.refreshRequested()
                        }
                    }

                    Row {
                        y: 52
                        spacing: 10

                        Repeater {
                            model: [
                                { label: root.identityLabel, value: root.identityValue },
                                { label: "成团进度", value: root.progressText },
                                { label: "节点/区服", value: root.nodeText }
                            ]

                            Rectangle {
                                id: infoCell
                                required property var modelData
                                required property int index

                                objectName: "infoCell" + index
                                width: (groupContent.width - 20) / 3
                                height: 70
                                radius: 11
                                color: root.tileFill
                                border.width: 1
                                border.color: root.edge

                                Text {
                                    objectName: "infoLabel" + infoCell.index
                                    x: 12
                                    y: 11
                                    text: infoCell.modelData.label
                                    color: root.ink3
                                    font.pixelSize: 10
                                }

                                Text {
                                    objectName: "infoValue" + infoCell.index
                                    x: 12
                                    y: 34
                                    width: infoCell.width - 24
                                    text: infoCell.modelData.value
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: root.ink
                                    font.pixelSize: 13
                                    font.weight: 590
                                }
                            }
                        }
                    }

                    Text {
                        y: 140
                        text: "席位与游戏"
                        color: root.ink2
                        font.pixelSize: 13
                        font.weight: 590
                    }

                    ListView {
                        id: gameArea
                        objectName: "gameArea"
                        y: 170
                        width: groupContent.width
                        height: groupContent.height - 170
                        clip: true
                        spacing: 7
                        model: root.loading ? [] : root.members

                        delegate: Rectangle {
                            id: memberRow
                            required property var modelData
                            required property int index
                            readonly property bool filled: root.isMember(modelData)
                            readonly property var member: filled ? modelData : ({})

                            width: gameArea.width
                            height: 50
                            radius: 10
                            color: root.tileFill
                            border.width: 1
                            border.color: root.edge

                            Text {
                                objectName: "seatNumber"
                                x: 13
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.seatNumber(memberRow.index)
                                color: root.ink4
                                font.pixelSize: 9
                            }

                            Text {
                                objectName: "memberText"
                                x: 48
                                anchors.verticalCenter: parent.verticalCenter
                                width: memberRow.width - 175
                                text: memberRow.filled ? root.memberText(memberRow.member) : "空位 · 等待加入"
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: memberRow.filled ? root.ink2 : root.ink4
                                font.pixelSize: 11
                            }

                            Text {
                                objectName: "memberState"
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                text: memberRow.filled ? root.memberState(memberRow.member) : ""
                                textFormat: Text.PlainText
                                color: memberRow.member.pay_status === "paid" ? root.neon : root.ink2
                                font.pixelSize: 10
                            }
                        }
                    }

                    BusyIndicator {
                        objectName: "groupBusy"
                        anchors.centerIn: gameArea
                        width: 34
                        height: 34
                        running: root.loading
                        visible: root.loading
                        // The Basic style's grey is nearly invisible on the dark card.
                        palette.dark: root.primary
                    }

                    Text {
                        objectName: "waitingText"
                        anchors.centerIn: gameArea
                        visible: !root.loading && root.members.length === 0
                        text: "等待其他成员加入"
                        color: root.ink3
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
