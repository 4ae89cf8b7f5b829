#!/bin/sh
# The demo applies its --rule options before the lines it reads, and prints one result a line.
set -u
demo="$1"
fail=0
check() {
    expected="$1"; shift
    input="$1"; shift
    got="$(printf '%s\n' "$input" | "$demo" "$@")"
    if [ "$got" != "$expected" ]; then
        echo "textnorm-demo $*: for \"$input\" expected \"$expected\", got \"$got\"" >&2
        fail=1
    fi
}
check "N.Y." "NEW YORK" --rule "new york=N.Y." --itn
check "NEW YORK" "NEW YORK" --itn
check "say N.Y. now" "say  new   york now" --rule "New York=N.Y." --itn-sentence
check "I paid \$25 at 04:45" "I paid twenty five dollars at quarter to five" --itn-sentence
check "my ssn is 123-45-6789" "my ssn is one two three four five six seven eight nine" --itn
check "Hello! world" "  Hello!world " --tn-sentence
check "Chapter four costs five dollars fifty cents" 'Chapter IV costs $5.50' --tn-sentence
check "two twenty one fifth Avenue, New York, New York one zero zero zero one" '221 5th Ave, New York, NY 10001' --tn-sentence
check "  as it was " "  as it was " --tn-fst ja
check "I have three cats and one hundred and twenty dogs" "I have 3 cats and 120 dogs" --tn-fst en
check "Wait five, then go." "Wait 5, then go." --tn-fst en
check "Ich habe drei Katzen" "Ich habe 3 Katzen" --tn-fst de
check "Tengo tres gatos y veinticinco perros." "Tengo 3 gatos y 25 perros." --tn-fst es
check "J'ai trois chats et vingt et un chiens." "J'ai 3 chats et 21 chiens." --tn-fst fr
check "मेरे पास तीन बिल्लियाँ हैं और पाँच सौ रुपये हैं।" "मेरे पास 3 बिल्लियाँ हैं और ₹500 हैं।" --tn-fst hi
check "二千二十四年三月五日十四時三十分に五百円払いました。" "2024年3月5日14:30に500円払いました。" --tn-fst ja
check "二零二四年三月五日十四点三十分，我付了十二点五元。" "2024年3月5日14:30，我付了12.5元。" --tn-fst zh
if printf 'x\n' | "$demo" --tn-fst EN >/dev/null 2>&1; then
    echo "textnorm-demo --tn-fst EN: expected a failing status" >&2
    fail=1
fi
# A message on standard error, the lines on standard output, the status.
expectMessage() {
    message="$1"; shift
    input="$1"; shift
    err="$(printf "$input" | "$demo" "$@" 2>&1 >/dev/null)"
    status=$?
    case "$err" in
        *"$message"*) ;;
        *) echo "textnorm-demo $*: expected \"$message\", got \"$err\"" >&2; fail=1 ;;
    esac
    if [ "$status" -eq 0 ]; then
        echo "textnorm-demo $*: expected a failing status for \"$message\"" >&2
        fail=1
    fi
}
expectMessage 'unknown language "EN"' 'x\n' --tn-fst EN
expectMessage 'unknown language "en-US"' 'x\n' --tn-fst en-US
expectMessage 'unknown language ""' 'x\n' --tn-fst ''
# A NUL inside a line gets no result (the text after it would be lost); the other lines do.
expectMessage 'line 2: no result' 'twenty one\nforty\000two\nthree\n' --itn
got="$(printf 'twenty one\nforty\000two\nthree\n' | "$demo" --itn 2>/dev/null)"
if [ "$got" != "$(printf '21\n\n3')" ]; then
    echo "textnorm-demo --itn: a NUL line should print an empty line between the others, got \"$got\"" >&2
    fail=1
fi
if "$demo" --itn --tn </dev/null 2>/dev/null; then
    echo "textnorm-demo with two modes: expected a usage error" >&2
    fail=1
fi
# --help says what the program does on standard output and succeeds, whatever else is given.
for args in "--help" "-h" "--itn --help"; do
    # shellcheck disable=SC2086
    out="$("$demo" $args </dev/null 2>/dev/null)"
    status=$?
    case "$out" in
        *"prints, for each line of standard input"*"--tn-fst LANG"*) ;;
        *) echo "textnorm-demo $args: expected the description and options, got \"$out\"" >&2; fail=1 ;;
    esac
    [ "$status" -eq 0 ] || { echo "textnorm-demo $args: expected status 0, got $status" >&2; fail=1; }
done
[ "$fail" -eq 0 ] && echo "demo checks passed"
exit "$fail"
