.pragma library

// The drawings of the named line icons on a 24 x 24 grid (Icon.qml): each
// shape is a path of its own, stroked or filled by itself.

// Strokes the open polyline through points ([x, y] pairs).
function line(ctx, points) {
    ctx.beginPath()
    ctx.moveTo(points[0][0], points[0][1])
    for (var i = 1; i < points.length; ++i)
        ctx.lineTo(points[i][0], points[i][1])
    ctx.stroke()
}

function finish(ctx, filled) {
    if (filled)
        ctx.fill()
    else
        ctx.stroke()
}

function polygon(ctx, points, filled) {
    ctx.beginPath()
    ctx.moveTo(points[0][0], points[0][1])
    for (var i = 1; i < points.length; ++i)
        ctx.lineTo(points[i][0], points[i][1])
    ctx.closePath()
    finish(ctx, filled)
}

function circle(ctx, x, y, r, filled) {
    ctx.beginPath()
    ctx.arc(x, y, r, 0, 2 * Math.PI, false)
    finish(ctx, filled)
}

// Part of a circle from a1 to a2 degrees, clockwise on the screen.
function arc(ctx, x, y, r, a1, a2) {
    ctx.beginPath()
    ctx.arc(x, y, r, a1 * Math.PI / 180, a2 * Math.PI / 180, false)
    ctx.stroke()
}

function roundedRect(ctx, x, y, w, h, r, filled) {
    ctx.beginPath()
    ctx.roundedRect(x, y, w, h, r, r)
    finish(ctx, filled)
}

function rect(ctx, x, y, w, h, filled) {
    ctx.beginPath()
    ctx.rect(x, y, w, h)
    finish(ctx, filled)
}

var shapes = {
"bolt": function(ctx) {
    polygon(ctx, [[13, 2], [5, 13.5], [10.5, 13.5], [9.5, 22], [17.5, 10.5], [12, 10.5]], true)
},
"game": function(ctx) {
    roundedRect(ctx, 2.5, 6.5, 19, 12, 3.5, false)
    line(ctx, [[7, 10.5], [7, 14.5]])
    line(ctx, [[5, 12.5], [9, 12.5]])
    circle(ctx, 15.5, 11.2, 0.35, true)
    circle(ctx, 18, 13.8, 0.35, true)
},
"crown": function(ctx) {
    polygon(ctx, [[3, 8.5], [7.5, 11.5], [12, 5], [16.5, 11.5], [21, 8.5], [19.4, 19], [4.6, 19]], true)
},
"gear": function(ctx) {
    circle(ctx, 12, 12, 3.2, false)
    circle(ctx, 12, 12, 7.2, false)
    for (var k = 0; k < 8; ++k) {
        var theta = k * Math.PI / 4
        line(ctx, [[12 + 7.2 * Math.cos(theta), 12 + 7.2 * Math.sin(theta)],
                   [12 + 9.2 * Math.cos(theta), 12 + 9.2 * Math.sin(theta)]])
    }
},
"search": function(ctx) {
    circle(ctx, 11, 11, 7, false)
    line(ctx, [[16.2, 16.2], [20, 20]])
},
"user": function(ctx) {
    circle(ctx, 12, 8.5, 3.5, false)
    arc(ctx, 12, 20, 7, 180, 360)
},
"bell": function(ctx) {
    ctx.beginPath()
    ctx.moveTo(18, 17)
    ctx.lineTo(6, 17)
    ctx.lineTo(7, 15.2)
    ctx.bezierCurveTo(7.6, 14, 7, 10, 7, 8)
    ctx.arc(12, 8, 5, Math.PI, 2 * Math.PI, false)
    ctx.bezierCurveTo(17, 10, 16.4, 14, 17, 15.2)
    ctx.closePath()
    ctx.stroke()
    arc(ctx, 12, 20, 1.6, 0, 180)
},
"chevron": function(ctx) {
    line(ctx, [[6, 9], [12, 15], [18, 9]])
},
"check": function(ctx) {
    line(ctx, [[5, 12.5], [9.5, 17], [19, 7.5]])
},
"close": function(ctx) {
    line(ctx, [[6, 6], [18, 18]])
    line(ctx, [[18, 6], [6, 18]])
},
"min": function(ctx) {
    rect(ctx, 2, 11, 20, 1.2, true)
},
"max": function(ctx) {
    rect(ctx, 4, 4, 16, 16, false)
},
"history": function(ctx) {
    circle(ctx, 12, 12, 8.5, false)
    line(ctx, [[12, 7.5], [12, 12], [15, 14]])
},
"link": function(ctx) {
    arc(ctx, 15.5, 8.5, 4, -90, 90)
    arc(ctx, 8.5, 15.5, 4, 90, 270)
    line(ctx, [[9.5, 13.5], [14.5, 10.5]])
},
"pin": function(ctx) {
    ctx.beginPath()
    ctx.moveTo(12, 21)
    ctx.bezierCurveTo(12, 21, 19, 14.9, 19, 10)
    ctx.arc(12, 10, 7, 0, 2 * Math.PI, false)
    ctx.closePath()
    ctx.stroke()
    circle(ctx, 12, 10, 2.5, false)
},
"headset": function(ctx) {
    arc(ctx, 12, 13, 8, 180, 360)
    line(ctx, [[4, 13], [4, 17]])
    line(ctx, [[20, 13], [20, 17]])
    rect(ctx, 4, 15, 3, 4, false)
    rect(ctx, 17, 15, 3, 4, false)
},
"sparkle": function(ctx) {
    polygon(ctx, [[12, 3], [13.8, 8.2], [19, 10], [13.8, 11.8], [12, 17], [10.2, 11.8], [5, 10],
                  [10.2, 8.2]], false)
},
"globe": function(ctx) {
    circle(ctx, 12, 12, 8.5, false)
    line(ctx, [[3.5, 12], [20.5, 12]])
    ctx.beginPath()
    ctx.ellipse(12 - 3.2, 12 - 8.5, 6.4, 17)
    ctx.stroke()
},
"stop": function(ctx) {
    roundedRect(ctx, 6, 6, 12, 12, 2, true)
},
"phone": function(ctx) {
    roundedRect(ctx, 7, 3.5, 10, 17, 2.5, false)
    line(ctx, [[11, 18], [13, 18]])
},
"shield": function(ctx) {
    ctx.beginPath()
    ctx.moveTo(12, 3)
    ctx.lineTo(5, 6)
    ctx.lineTo(5, 11)
    ctx.bezierCurveTo(5, 15.6, 8, 18.4, 12, 21)
    ctx.bezierCurveTo(16, 18.4, 19, 15.6, 19, 11)
    ctx.lineTo(19, 6)
    ctx.closePath()
    ctx.stroke()
},
"lock": function(ctx) {
    roundedRect(ctx, 4.5, 10.5, 15, 9.5, 2.5, false)
    arc(ctx, 12, 9, 4, 180, 360)
    line(ctx, [[8, 10.5], [8, 8]])
},
"chat": function(ctx) {
    ctx.beginPath()
    ctx.moveTo(9, 4.5)
    ctx.bezierCurveTo(5.4, 4.5, 2.5, 6.9, 2.5, 9.9)
    ctx.bezierCurveTo(2.5, 11.6, 3.4, 13.1, 4.9, 14.1)
    ctx.lineTo(4.3, 16.1)
    ctx.lineTo(6.5, 15)
    ctx.bezierCurveTo(7.3, 15.2, 8.1, 15.4, 9, 15.4)
    ctx.lineTo(9.5, 15.4)
    ctx.bezierCurveTo(9.5, 12.5, 12.4, 10.2, 16, 10.2)
    ctx.lineTo(16.6, 10.2)
    ctx.bezierCurveTo(15.8, 6.8, 12.7, 4.5, 9, 4.5)
    ctx.stroke()
    circle(ctx, 8, 9, 0.3, true)
    circle(ctx, 12, 9, 0.3, true)
},
"arrow": function(ctx) {
    line(ctx, [[5, 12], [19, 12]])
    line(ctx, [[13, 6], [19, 12], [13, 18]])
}
}

// Draws the named icon; false for a name outside the table.
function draw(ctx, name) {
    if (!shapes.hasOwnProperty(name))
        return false
    shapes[name](ctx)
    return true
}
