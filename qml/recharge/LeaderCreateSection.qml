pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "LeaderTeamLogic.js" as TeamLogic

// The leader centre's "团长开团": line, member count and region chips and the create button.
// Passive: the choices come in as properties and go out as signals.
Item {
    id: root

    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"
    property var nodeOptions: []
    property var sizeOptions: []
    property var regionOptions: []
    property string selectedLine: ""
    property string selectedRegion: ""
    property int selectedSize: 0
    property bool busy: false
    property bool canCreate: false

    signal lineChosen(string value)
    signal sizeChosen(int size)
    signal regionChosen(string value)
    signal createClicked()

    GlassCard {
        anchors.fill: parent
        radius: 16
        lightMode: root.lightMode

        Column {
            id: createColumn
            anchors.fill: parent
            anchors.margins: 22
            spacing: 16

            Text {
                text: "配置新的团长团"
                color: root.ink
                font.pixelSize: 16
                font.weight: 590
            }

            Text {
                width: createColumn.width
                text: "选择线路、人数和地区后创建团队。开团本身不收费，也不占成员席位。"
                wrapMode: Text.WordWrap
                color: root.ink3
                font.pixelSize: 12
            }

            Text {
                text: "线路"
                color: root.ink2
                font.pixelSize: 12
                font.weight: 590
            }

            Flow {
                objectName: "lineChips"
                width: createColumn.width
                spacing: 8

                Repeater {
                    model: root.nodeOptions

                    ChoiceChip {
                        required property var modelData
                        readonly property string optionValue: TeamLogic.optionValue(modelData)

                        objectName: "lineChip"
                        height: 34
                        minimumWidth: 84
                        text: TeamLogic.optionText(modelData)
                        selected: root.selectedLine === optionValue
                        lightMode: root.lightMode
                        primary: root.primary
                        edge: root.edge
                        textColor: root.ink2
                        selectedTextColor: root.primary
                        onClicked: root.lineChosen(optionValue)
                    }
                }
            }

            Row {
                spacing: 36

                Column {
                    spacing: 9

                    Text {
                        text: "人数"
                        color: root.ink2
                        font.pixelSize: 12
                        font.weight: 590
                    }

                    Row {
                        objectName: "sizeChips"
                        spacing: 8

                        Repeater {
                            model: root.sizeOptions

                            ChoiceChip {
                                required property var modelData
                                readonly property int size: Number(TeamLogic.optionValue(modelData))

                                objectName: "sizeChip"
                                width: 74
                                height: 34
                                text: TeamLogic.optionText(modelData) + "人"
                                selected: root.selectedSize === size
                                lightMode: root.lightMode
                                primary: root.primary
                                edge: root.edge
                                textColor: root.ink2
                                pointingCursor: false
                                onClicked: root.sizeChosen(size)
                            }
                        }
                    }
                }

                Column {
                    spacing: 9

                    Text {
                        text: "地区"
                        color: root.ink2
                        font.pixelSize: 12
                        font.weight: 590
                    }

                    Row {
                        objectName: "regionChips"
                        spacing: 8

                        Repeater {
                            model: root.regionOptions

                            ChoiceChip {
                                required property var modelData
                                readonly property string optionValue: TeamLogic.optionValue(modelData)

                                objectName: "regionChip"
                                height: 34
                                minimumWidth: 74
                                text: TeamLogic.optionText(modelData)
                                selected: root.selectedRegion === optionValue
                                lightMode: root.lightMode
                                primary: root.primary
                                edge: root.edge
                                textColor: root.ink2
                                pointingCursor: false
                                onClicked: root.regionChosen(optionValue)
                            }
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 2
            }

            GradientButton {
                objectName: "createButton"
                width: 170
                height: 42
                radius: 21
                topColor: root.primary
                bottomColor: root.accent
                text: root.busy ? "正在创建…" : "确认开团"
                active: root.canCreate
                onClicked: root.createClicked()
            }
        }
    }
}
