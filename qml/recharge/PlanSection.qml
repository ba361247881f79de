pragma ComponentBehavior: Bound

import QtQuick

// The plans of the current purchase mode and options: the header "尊享套餐" with its
// loading note, and a row of equal plan cards, or one line of text when none is offered.
// The host owns the chosen plan; a click on a card hands its index over.
Column {
    id: root

    property string purchaseMode: "shared"
    property var products: []
    property int preparedCount: 0
    property int selectedPlanIndex: 0
    property string selectedIpType: ""
    property int selectedTeamSize: 0
    property bool loading: false
    property string errorMessage: ""
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color cardFill: "#16ffffff"
    property color edge: "#48ffffff"

    signal planChosen(int index)

    readonly property string emptyText: {
        if (errorMessage !== "")
            return errorMessage
        if (purchaseMode === "group" && selectedTeamSize > 0 && preparedCount > 0)
            return selectedTeamSize + "人暂无对应套餐"
        return "暂无可用套餐"
    }

    spacing: 14

    Item {
        width: root.width
        height: 20

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "尊享套餐"
            color: root.ink2
            font.pixelSize: 13
            font.weight: 590
        }

        Text {
            objectName: "plansLoading"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.loading
            text: "正在加载商品…"
            color: root.ink3
            font.pixelSize: 11
        }
    }

    Item {
        id: plansArea
        objectName: "plansArea"
        width: root.width
        height: root.purchaseMode === "shared" ? 196 : 176

        Text {
            objectName: "plansEmpty"
            anchors.centerIn: parent
            visible: !root.loading && root.products.length === 0
            text: root.emptyText
            textFormat: Text.PlainText
            color: root.ink3
            font.pixelSize: 12
        }

        Row {
            id: plansRow
            objectName: "plansRow"
            anchors.fill: parent
            spacing: 14

            Repeater {
                model: root.products

                PlanCard {
                    id: planCard
                    required property var modelData
                    required property int index

                    objectName: "planCard"
                    width: (plansRow.width - 14 * (root.products.length - 1)) / root.products.length
                    height: plansRow.height
                    product: modelData
                    selected: root.selectedPlanIndex === index
                    purchaseMode: root.purchaseMode
                    selectedIpType: root.selectedIpType
                    lightMode: root.lightMode
                    ink: root.ink
                    ink2: root.ink2
                    ink3: root.ink3
                    ink4: root.ink4
                    primary: root.primary
                    accent: root.accent
                    cardFill: root.cardFill
                    edge: root.edge
                    onChosen: root.planChosen(planCard.index)
                }
            }
        }
    }
}
