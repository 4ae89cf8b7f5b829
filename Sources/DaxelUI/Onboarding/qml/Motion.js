.pragma library
// A spring without overshoot (critically damped) as a duration and an easing curve: the curve
// follows 1 - (1 + wt) e^(-wt) until it is within a thousandth of its target.

function springDuration(response) {
    return Math.round(1469.6 * response)
}

var springCurve = [0.268, 0.471, 0.092, 1.064, 1, 1]
