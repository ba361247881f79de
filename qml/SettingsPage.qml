pragma ComponentBehavior: Bound

import QtQuick

// The settings page: the theme choice, three acceleration preferences and
// the about card. It shows the window's values and reports each click.
Item {
    id: root

    property bool lightMode: false
    property bool smartRoute: true
    property bool reconnect: true
    property bool autoStart: false
    property string assetRoot: "qrc:/assets"
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color neon: "#3dffa8"
    // The system's words: the edition ("Linux 版") and what starting with it means.
    property string edition: ""
    property string autoStartDescription: ""

    readonly property var themes: [
        { label: "夜航", swatch: "#50aaff" },
        { label: "晨曦", swatch: "#2f7bf2" }
    ]
    readonly property var preferences: [
        { key: "smart", title: "智能选路",
          description: "根据实时丢包与抖动，自动在电信 / 联通 / 移动专线间切换最优线路。" },
        { key: "reconnect", title: "断线自动重连",
          description: "加速通道异常掉线时，5 秒内自动重建链路并恢复游戏会话。" },
        { key: "auto", title: "开机自启动",
          description: root.autoStartDescription }
    ]

    // lightTheme: whether the light theme ("晨曦") was chosen.
    signal themeChosen(bool lightTheme)
    // key: "smart", "reconnect" or "auto".
    signal preferenceToggled(string key)

    width: 1218
    height: 716

    function preferenceValue(key) {
        if (key === "smart")
            return smartRoute
        if (key === "reconnect")
            return reconnect
        return autoStart
    }

    Column {
        anchors.fill: parent
        spacing: 16

        Text {
            leftPadding: 2
            text: "外观"
            color: root.ink2
            font.pixelSize: 13
            font.weight: 590
        }

        GlassCard {
            objectName: "appearanceCard"
            width: root.width
            height: 78
            lightMode: root.lightMode
            radius: 18

            Row {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 210

                    Text {
                        text: "外观模式"
                        color: root.ink
                        font.pixelSize: 14
                    }

                    Text {
                        topPadding: 4
                        text: "全站颜色、玻璃浓度与光效由同一组种子令牌驱动，切换即刻生效。"
                        color: root.ink3
                        font.pixelSize: 12
                    }
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    Repeater {
                        model: root.themes

                        Rectangle {
                            id: themeButton
                            required property var modelData
                            required property int index
                            readonly property bool selected: root.lightMode === (index === 1)
                            objectName: "themeButton" + index
                            width: 84
                            height: 36
                            radius: 18
                            border.width: 1
                            border.color: selected ? root.primary : root.ink4
                            color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"

                            Row {
                                anchors.centerIn: parent
                                spacing: 8

                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 16
                                    height: 16
                                    radius: 6
                                    color: themeButton.modelData.swatch
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: themeButton.modelData.label
                                    color: root.ink2
                                    font.pixelSize: 12
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.themeChosen(themeButton.index === 1)
                            }
                        }
                    }
                }
            }
        }

        Text {
            leftPadding: 2
            text: "加速偏好"
            color: root.ink2
            font.pixelSize: 13
            font.weight: 590
        }

        Repeater {
            model: root.preferences

            GlassCard {
                id: preferenceCard
                required property var modelData
                readonly property bool on: root.preferenceValue(modelData.key)
                objectName: "preferenceCard_" + modelData.key
                width: root.width
                height: 70
                lightMode: root.lightMode
                radius: 18

                Column {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: preferenceCard.width - 90

                    Text {
                        text: preferenceCard.modelData.title
                        color: root.ink
                        font.pixelSize: 14
                    }

                    Text {
                        objectName: "preferenceDescription"
                        width: parent.width
                        topPadding: 3
                        text: preferenceCard.modelData.description
                        color: root.ink3
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }

                Rectangle {
                    objectName: "preferenceSwitch_" + preferenceCard.modelData.key
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: 38
                    height: 21
                    radius: 11
                    border.width: 1
                    border.color: preferenceCard.on ? "transparent" : root.ink4
                    color: preferenceCard.on ? root.neon : (root.lightMode ? "#36ffffff" : "#20e6eefa")

                    Rectangle {
                        objectName: "switchKnob"
                        x: preferenceCard.on ? 20 : 2
                        y: 2.5
                        width: 15
                        height: 15
                        radius: 8
                        color: preferenceCard.on ? "#efffffff" : root.ink2
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.preferenceToggled(preferenceCard.modelData.key)
                    }
                }
            }
        }

        Text {
            leftPadding: 2
            text: "关于"
            color: root.ink2
            font.pixelSize: 13
            font.weight: 590
        }

        GlassCard {
            objectName: "aboutCard"
            width: root.width
            height: 70
            lightMode: root.lightMode
            radius: 18

            Image {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 38
                height: 38
                source: root.assetRoot + "/logo.png"
                fillMode: Image.Stretch
            }

            Column {
                x: 70
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    text: "Vessin加速器"
                    color: root.ink
                    font.pixelSize: 14
                    font.weight: 590
                }

                Text {
                    topPadding: 3
                    objectName: "aboutVersionText"
                    text: root.edition + " v3.2.1 · 双链路加速引擎 · 检查更新"
                    color: root.ink3
                    font.pixelSize: 11
                }
            }
        }
    }
}
