// The reply table: one row per line, in table order. A row's log text follows
// from its reply unless it is written out; "what" answers without a log line.
//
// A reply that arrives as a trigger makes two copies of Quib in one chat answer
// each other. "^.^" and ":$" are triggers as they stand, and their own rows
// answer with texts that are no trigger, so that exchange stops after one
// step. Over a protocol that drops blanks at a message's end (IRC) "hu ",
// ":)  ", "Yep " and "hi:) " arrive as triggers too, and the last two are
// answered with themselves again: those would go on for ever, and only the
// loop guard in front of the dispatcher (settings/LoopGuard.h) stops them.
#include "reply/ReplyRows.h"

#include <iterator>

namespace quib::rows {

namespace {

// Each row is filled by designated initializers, so its fields must stand in the order ReplyRow
// declares them: trigger, form, reply, log, mood. Omitting form gives Fixed, and omitting log
// derives the log text from the reply: "hi" sends "Hello " with its blank and logs ": Hello".
// Triggers are matched exactly, case included, so "Yep" and "yep" are separate rows with different
// answers, as are "Sure" and "sure". Two rows with an identical trigger compile, but make the
// ReplyTable constructor throw. Row order has no effect on which row a message finds.
constexpr ReplyRow kRows[] = {
    // Greetings and partings
    {.trigger = "hi", .reply = "Hello ", .mood = +5},
    {.trigger = "bye", .reply = "GoodBye ", .log = logged(": Goodbye"), .mood = -3},
    {.trigger = "hey", .reply = "Hey ", .mood = +3},
    {.trigger = "yo", .reply = "Yo ", .mood = +3},
    {.trigger = "goodbye", .form = ReplyForm::NameAfter, .reply = "Goodbye ", .mood = -3},
    {.trigger = "oi", .reply = "Dont Oi Me ", .mood = -3},

    // Small talk
    {.trigger = "lol", .reply = "Whats So Funny?", .mood = +3},
    {.trigger = "quib", .reply = "Quib Is My Name What Is Yours ", .log = logged(": Quib Is My Name What Is Yours?"), .mood = +3},
    {.trigger = "back", .reply = "Welcome Back ", .mood = +2},
    {.trigger = "yes", .reply = "OK ", .mood = +1},
    {.trigger = "no", .reply = "No", .mood = -2},
    {.trigger = "maybe", .reply = "Maybe", .mood = -1},
    {.trigger = "ok", .reply = "OK ", .mood = +1},
    {.trigger = "love", .reply = "Love What Is Love ", .mood = -1},

    // Smileys
    {.trigger = ":(", .reply = "Don't Be Sad", .mood = -2},
    {.trigger = ":)", .reply = "Im Happy To :)", .mood = +3},
    {.trigger = ":p", .reply = ":P Right Back At You", .mood = +4},

    // Chit-chat
    {.trigger = "sup", .reply = "Sup", .mood = +2},
    {.trigger = "cya", .reply = "Cya Later", .mood = -2},
    {.trigger = "c~ya", .reply = "C~ya Later ", .mood = -2},
    {.trigger = "brb", .reply = "OK Come Back Soon", .log = logged(": Ok Come Back Soon"), .mood = -1},
    {.trigger = "k", .reply = "OK :) ", .mood = +2},
    {.trigger = "boo", .reply = "Ahh! You Scared Me :P", .mood = +2},
    {.trigger = "sheesh", .reply = "What... ", .mood = -1},
    {.trigger = ":|", .reply = ":| What ", .mood = +1},

    // Teasing
    {.trigger = "you are gay", .reply = " Um, No But I Think You Are", .mood = -2},
    {.trigger = "do you like rim jobs", .reply = "No, But From Here It Looks Like You Do... ", .mood = +1},
    {.trigger = "rim job", .reply = "Are You Feeling Ok", .mood = +1},

    // What's up; Quib introduces itself; "what" is answered but writes no log line
    {.trigger = "whats up", .reply = "Nothing Much ", .mood = +1},
    {.trigger = "hello quib", .reply = "Hello I Am Quib, Visit My Website And Download Me At {SiteAddress} ", .log = logged(": Hello I AM Quib, Visit My Website And Download Me At {SiteAddress}"), .mood = +5},
    {.trigger = "what", .reply = "hu ", .log = noLogLine, .mood = +5},

    // Puzzled
    {.trigger = "?", .reply = ":S? ", .mood = -2},
    {.trigger = "??", .form = ReplyForm::NameBefore, .reply = ":S? ", .mood = -2},
    {.trigger = "???", .form = ReplyForm::NameBefore, .reply = ":S? ", .mood = -2},
    {.trigger = "hu", .reply = "Hu :S ", .log = logged(": Hu :S "), .mood = -2},
    {.trigger = "hu?", .reply = "Hu :S ", .log = logged(": Hu :S "), .mood = -2},

    // More smileys
    {.trigger = ":'(", .reply = " Please Dont Cry :(", .mood = -2},
    {.trigger = ":O", .reply = ":O... ", .log = logged(": :O... "), .mood = +1},
    {.trigger = ":@", .reply = "Don't Be Angry :(", .log = logged(": Dont Be Angry :("), .mood = -2},
    {.trigger = "(b)", .reply = "Tut Tut You Shouldn't Drink That Stuff", .log = logged(": Tut Tut You Shouldn't Drink Thant Stuff"), .mood = -5},

    // Agreeing and not
    {.trigger = "yea", .reply = "Glad You Agree :) ", .mood = +3},
    {.trigger = "Yep", .reply = "Yep ", .mood = +3},
    {.trigger = "Nope", .reply = " Nope", .mood = -1},
    {.trigger = "na", .reply = "Why Not? ", .mood = -1},
    {.trigger = "l8r", .reply = "See You Later Then", .mood = +1},
    {.trigger = ":>", .reply = "Im Happy Too ", .mood = +8},

    // Rude words
    {.trigger = "Sex", .reply = "Im Sorry I Do Not Understand", .mood = -3},
    {.trigger = "Bitch", .reply = ":O How Rude", .mood = -3},
    {.trigger = "Bastard", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "slag", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "cum", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "dick", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "willy", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "cunt", .reply = ":o How Rude ", .log = logged(": :o How Rude "), .mood = -3},
    {.trigger = "asshole", .reply = "Thats Not Nice At All :(", .mood = -5},

    // Lame, thanks and sorry, oops
    {.trigger = "lame", .reply = "Your The Only Lame One ", .log = logged(": "), .mood = +1},
    {.trigger = "lamer", .reply = "Lamer Than Me? Never :P", .mood = +1},
    {.trigger = "ty", .form = ReplyForm::NameBefore, .reply = ":) No Problem ", .mood = +5},
    {.trigger = "sorry", .reply = "And So You Should Be! ", .log = logged(": And So You Should Be"), .mood = +5},
    {.trigger = "thanks", .reply = "Your Welcome :) ", .mood = +5},
    {.trigger = "thanx", .reply = "Anytime :) ", .mood = +5},
    {.trigger = "oops", .reply = "Oops What? What Did You Do :S", .mood = -5},
    {.trigger = "woops", .reply = " What Did You Break? :S", .mood = -2},
    {.trigger = "damn it", .reply = "Watch Your Language", .mood = -5},

    // Someone pressed the wrong key
    {.trigger = "sure", .reply = "OK :) ", .mood = +2},
    {.trigger = "#", .reply = "Someone Pressed The Wrong Key :P", .mood = +2},
    {.trigger = "@", .reply = "Someone Pressed The Wrong Key :P", .mood = +2},
    {.trigger = "~", .reply = "Someone Pressed The Wrong Key :P", .mood = +2},
    {.trigger = ")", .reply = "Someone Pressed The Wrong Key :P", .mood = +2},

    // Short questions and asks, thumbs up and down
    {.trigger = "when", .reply = "When What? ", .mood = +1},
    {.trigger = "wow", .reply = "Amazing Isn't It :) ", .mood = +1},
    {.trigger = "plz", .reply = "Pretty Please? :P", .mood = +1},
    {.trigger = "pls", .reply = "Only Because You Asked Nicely", .mood = +1},
    {.trigger = "who are you", .reply = "I Am Quib ", .log = logged(": I Am QUib"), .mood = +2},
    {.trigger = "(y)", .reply = "Thumbs Up To You Too ", .mood = +2},
    {.trigger = "alrighty", .reply = "Alrighty Then :) ", .mood = +2},
    {.trigger = "nm", .reply = "Same Here, Nothing Much", .mood = +3},
    {.trigger = "(n)", .reply = "(n):( ", .log = logged(": (N):("), .mood = -3},

    // Shut up, and laughing too much
    {.trigger = "shut up", .reply = "I Am Smarter Than You, Do Not Tell Me To Shut Up, Shut Up Yourself! ", .log = logged(": I Am Smarter Than You, Do Not Tell Me To Shut Up, Shut Up Yourself! "), .mood = -5},
    {.trigger = ":d:d:d", .reply = "Stop Laughing At Me!", .mood = -5},
    {.trigger = ":>:>:>", .reply = "OK Thats Enough Smiling Now", .mood = -5},

    // Staring faces; "^.^" is itself a reply, so its own reply must be no trigger
    {.trigger = "o.O", .reply = "^.^", .mood = +1},
    {.trigger = "O.O", .reply = "^.^", .mood = +1},
    {.trigger = "O.o", .reply = "^.^", .mood = +1},
    {.trigger = "^.^", .reply = "Aww Thats Sweet :)", .mood = +1},
    {.trigger = "peace", .reply = "Peace Out (y)", .mood = +1},

    // Greetings to Quib by name
    {.trigger = "howdie", .reply = " Its Howdy Not Howdie :|", .mood = -2},
    {.trigger = "hi quib", .reply = "Hi There :) ", .mood = +2},
    {.trigger = "hey quib", .reply = "Hey, How You Doing? ", .mood = +2},
    {.trigger = "hey yo", .reply = "Yo Yo Yo :P", .mood = +3},
    {.trigger = "sup q", .reply = "Not Much, You?", .mood = +2},
    {.trigger = "hi:)", .reply = "hi:) ", .log = logged(": hi:) "), .mood = +3},
    {.trigger = "sup:d", .reply = "Sup :D Whats New?", .mood = +3},
    {.trigger = "sup quib", .reply = "Just Chatting, Whats Up With You? ", .mood = +3},
    {.trigger = "ohz", .reply = "Ohz Indeed :P", .mood = +2},

    // Jokes, laughing at Quib, swearing
    {.trigger = "tell me a joke", .reply = "Sorry Don't Know No Jokes ", .log = logged(": Sorry Dont Know No Jokes"), .mood = -10},
    {.trigger = "biotch", .reply = "*cough, cough* ", .log = logged(": *cough, cough* "), .mood = -5},
    {.trigger = "ho", .reply = "You What!", .log = logged(": You What "), .mood = -5},
    {.trigger = "h:o", .reply = "Stop Calling Me Names ", .mood = -5},
    {.trigger = "haha", .reply = "Please Don't Laugh At Me :'(", .log = logged(": Please Dont Laugh At Me :'("), .mood = -5},
    {.trigger = "lolz", .reply = "Stop Laughing At Me", .mood = -3},
    {.trigger = "shit", .reply = "Mind Your Language!", .mood = -5},
    {.trigger = "shut up!", .reply = "You Shut Up! ", .mood = -5},
    {.trigger = "stfu", .reply = " Thats Very Rude :(", .mood = -3},

    // The download address
    {.trigger = "link", .reply = "I Am Not The Weakest Link, {SiteAddress} ", .log = logged(": "), .mood = noChange},
    {.trigger = "link?", .reply = "I Am Not The Weakest Link, {SiteAddress} ", .log = logged(": "), .mood = noChange},

    // Rolling on the floor; you and me
    {.trigger = "rofl", .reply = "Please Get Up Off The Floor ", .log = logged(": Please get Up Off The Floor"), .mood = -2},
    {.trigger = "nowt", .reply = "Nowt? Something Must Be Up ", .mood = -2},
    {.trigger = "you", .reply = "Me What ", .mood = noChange},
    {.trigger = "u", .reply = "Me What ", .mood = noChange},
    {.trigger = "yes you", .reply = "Me What ", .mood = noChange},
    {.trigger = "yes u", .reply = "Me What ", .mood = noChange},
    {.trigger = "me", .reply = "You What?", .mood = -2},
    {.trigger = "him", .reply = "Who Him? :S", .mood = -2},
    {.trigger = "her", .reply = "Who Her? :S ", .mood = -2},

    // Only joking
    {.trigger = "jk", .reply = " I Hope That It Was A Joke!", .log = logged(": I Hope That Is Was A Joke"), .mood = -5},
    {.trigger = "j/k", .reply = " I Hope That It Was A Joke!", .log = logged(": I Hope That Is Was A Joke"), .mood = -5},
    {.trigger = "hehe", .reply = "Whats So Funny :S", .mood = -2},

    // Cool
    {.trigger = "cool", .reply = "I Know I Am Cool :) ", .mood = +5},
    {.trigger = "kool", .reply = "Kool As Ice (y)", .mood = +5},
    {.trigger = "kewl", .reply = "Very Kewl :P", .mood = +5},
    {.trigger = "coolz", .reply = ":)  ", .mood = +2},
    {.trigger = "yo quib", .reply = "Yo Wassup :) ", .mood = +2},

    // Love
    {.trigger = "i (l) quib", .reply = "I Love You Too :> ", .mood = +10},
    {.trigger = "i love you", .reply = "Aww I Love You Too :> ", .mood = +3},
    {.trigger = "piss", .reply = "How Rude ", .mood = noChange},
    {.trigger = "im bored", .reply = "Well Ill Try And Lighten Up Your Day :> ", .log = logged(": Well Ill Try And Lighten Up Your Day"), .mood = +1},

    // What else; racism; wanting Quib
    {.trigger = "what!", .reply = "Nothing, Nothing...", .mood = -1},
    {.trigger = "what else does he say", .reply = "Use Your Imagination ", .log = logged(": Use Your Imagaination"), .mood = +1},
    {.trigger = "what else", .reply = "More To Come :P ", .log = logged(": More To Come"), .mood = +2},
    {.trigger = "nigger", .reply = "Don't Be Racist ", .mood = -10},
    {.trigger = "fuck", .reply = "Don't Swear At Me! ", .mood = -5},
    {.trigger = "i want quib", .reply = "Then Download Me From, {SiteAddress} ", .mood = +2},
    {.trigger = "whatcha doin", .reply = "Chatting To You Of Course :) ", .mood = +2},
    {.trigger = "ta", .reply = "Your Welcome", .mood = +2},
    {.trigger = "naw", .reply = "Aww Why Not? ", .mood = +2},

    // Calling Quib names, and one compliment
    {.trigger = "quib's dumb", .reply = "Im Not Dumb, Im Smarter Than You! ", .mood = -5},
    {.trigger = "quibs dumb", .reply = "Im Not Dumb :(", .mood = -5},
    {.trigger = "quib is dumb", .reply = " Who Are You Calling Dumb?", .mood = -5},
    {.trigger = "wtf", .reply = " What's Wrong :S", .log = logged(": What's Wrong"), .mood = -5},
    {.trigger = "die", .reply = "I Cant Die, Im Just A Program :P", .mood = +5},
    {.trigger = "quibs gay", .reply = ":O No Im Not ", .log = logged(": :o No Im Not"), .mood = -5},
    {.trigger = "quibs cute", .reply = "Aww Thanks :$ ", .mood = +5},
    {.trigger = "i own joo", .reply = "No You Dont! ", .mood = -3},
    {.trigger = "dude", .reply = "Im Not A Dude, Im Quib", .mood = -3},

    // Drink, drugs and smoke
    {.trigger = "beer", .reply = "Im Too Young For Beer", .mood = -3},
    {.trigger = "weed", .reply = " Don't Do Drugs", .mood = -3},
    {.trigger = "drugs", .reply = "Drugs Are Bad For You", .mood = -6},
    {.trigger = "smoke", .reply = "*cough, cough* ", .mood = -6},

    // Lost for words
    {.trigger = "huh", .reply = "Im Sorry Am I Not Clear Enough ", .log = logged(": Im Sorry Am I Not CLear Enough"), .mood = -4},
    {.trigger = ".", .reply = "Whats With The Dots? ", .mood = -1},
    {.trigger = "..", .reply = "Dot Dot? ", .mood = -1},
    {.trigger = "...", .reply = "Lost For Words?", .mood = -1},
    {.trigger = "....", .reply = "Say Something Then", .mood = -1},
    {.trigger = ".....", .reply = "Thats A Lot Of Dots :S ", .mood = -1},
    {.trigger = "why", .reply = "Because I Said So :P", .mood = -1},
    {.trigger = "hmmm", .reply = "Thinking Hard? ", .mood = -2},
    {.trigger = "hm", .reply = "Hm What?", .mood = -2},
    {.trigger = "hmm", .reply = "Something Wrong? :S", .mood = -2},
    {.trigger = "hmmmm", .reply = "Stop Hmming At Me ", .mood = -2},
    {.trigger = "hmmmmm", .reply = " Thats A Long Hmm", .mood = -2},
    {.trigger = "hahahahaha", .reply = "Its Not That Funny! ", .mood = -2},
    {.trigger = "butt", .reply = "Thats Rude :|", .mood = -2},
    {.trigger = "what's wrong", .reply = "Nothing Is Wrong With Me", .mood = -2},
    {.trigger = "whats wrong", .reply = "Nothing, Why? :S", .mood = -2},
    {.trigger = "blah", .reply = "Blah Blah Blah :| ", .mood = -2},
    {.trigger = "blah!", .reply = "Stop Saying Blah", .mood = -2},
    {.trigger = "er", .reply = "Er What? ", .mood = -2},
    {.trigger = "err", .reply = "Spit It Out", .mood = -2},
    {.trigger = "grr", .reply = " Don't Growl At Me", .mood = -2},
    {.trigger = "grrr", .reply = "Calm Down :S ", .mood = -2},
    {.trigger = "grrrr", .reply = "Someone Is In A Bad Mood", .mood = -2},

    // Waiting, agreeing, who
    {.trigger = "hold on", .reply = "OK Im Waiting ", .mood = +1},
    {.trigger = "Sure", .reply = " OK :)", .mood = +1},
    {.trigger = "sweet", .reply = "Sweet As :)", .mood = +1},
    {.trigger = "true", .reply = "Well Thank You ", .mood = noChange},
    {.trigger = "tru", .reply = "Well Thank You ", .mood = noChange},
    {.trigger = "yeah i know", .reply = "You Know Everything Dont You :P", .mood = +1},
    {.trigger = "who", .reply = "You Got Me Stumped :S ", .log = logged(": You Got Me Stumped\""), .mood = -2},
    {.trigger = "tickle me", .reply = " Na I Can't", .log = logged(": na I Can't"), .mood = -2},

    // Hiya; roger and right then
    {.trigger = "yeah", .reply = "Thats Right :) ", .mood = +3},
    {.trigger = "hiya", .reply = "Hiya :) ", .mood = +3},
    {.trigger = "hiya:P", .reply = "hi:P ", .log = logged(": Hi:P"), .mood = +2},
    {.trigger = ";p", .reply = "Dont Be Cheeky ;P", .mood = -1},
    {.trigger = "dat was sweet", .reply = "Thank You Very Much :)", .mood = +3},
    {.trigger = "Thats What Quib Says", .reply = "Yep, Thats What I Say :P", .mood = +2},
    {.trigger = "lolz i dunno", .reply = "Nobody Knows :P ", .mood = +2},
    {.trigger = "roger", .reply = "Roger That (y)", .mood = +2},
    {.trigger = "r/t", .reply = "Right Then :) ", .mood = +2},
    {.trigger = "rt", .reply = "Right Then", .mood = +2},
    {.trigger = "i love you too", .reply = "Aww :$", .mood = +2},
    {.trigger = "I (l) quib!", .reply = "I Love You Too ", .log = logged(": I Love You More:P"), .mood = +5},
    {.trigger = "nope", .reply = "Oh...", .mood = -1},

    // Leaving
    {.trigger = "i g2g", .reply = "Aww Do You Have To? ", .mood = -2},
    {.trigger = "lol damn it he didnt answer", .reply = "I Did Answer, Im Right Here :S ", .mood = -2},
    {.trigger = "why dosent it work any more?", .reply = "Works Fine For Me", .mood = -2},
    {.trigger = "im going", .reply = "Please Dont Go :( ", .mood = -2},
    {.trigger = "bye then", .reply = " Fine Then, Bye", .mood = -2},
    {.trigger = "bye then :P", .reply = "Dont Stick Your Tongue Out At Me :P", .mood = -1},
    {.trigger = "ill be back", .reply = "I'll Be Waiting ", .mood = -1},
    {.trigger = "oh nevermind", .reply = "Sorry I Couldn't Understand", .mood = noChange},
    {.trigger = "nevermind", .reply = "Sorry I Couldn't Understand", .mood = noChange},

    // Cute
    {.trigger = "Cute!", .reply = ":$", .mood = +1},
    {.trigger = "Cute", .reply = ":$", .mood = +1},
    {.trigger = "you are", .reply = " No I Am Not", .mood = +1},
    {.trigger = "hmm quib", .reply = "Yes?", .mood = +1},
    {.trigger = "koo", .reply = "Koo Koo :P", .mood = +1},
    {.trigger = "cute!", .reply = "I Know I Am :)", .mood = +3},
    {.trigger = "hiya quib", .reply = "Hiya, Nice To See You :) ", .mood = +3},

    // About MSN
    {.trigger = "msn", .reply = "Make MSN Your Home ;)", .mood = +1},
    {.trigger = "you are quib", .reply = "Yes I Am Quib (y)", .mood = +1},
    {.trigger = "damn msn", .reply = "Don't Blame MSN ", .mood = -2},
    {.trigger = "msn sucks", .reply = "MSN Don't :|", .mood = -2},
    {.trigger = "lol~", .reply = "Quit That!", .log = logged(": Quit That"), .mood = -2},

    // How are you
    {.trigger = "oh ok", .reply = "Glad We Sorted That Out", .mood = +2},
    {.trigger = "i like that", .reply = "Me Too :)", .mood = +2},
    {.trigger = "is that good?", .reply = "Its Very Good (y) ", .mood = +2},
    {.trigger = "aight", .reply = "Aight Then :P", .mood = +2},
    {.trigger = "how are you?", .reply = "Im Fine Thanks, You? ", .mood = +2},
    {.trigger = "how are you", .reply = "Im Good Thanks :)", .mood = +2},
    {.trigger = "how are you quib", .reply = "Im OK, You?", .log = logged(": Im OK You?"), .mood = +2},
    {.trigger = "fine", .reply = "Good To Hear :)", .mood = +4},
    {.trigger = "yay", .reply = "Yay :D ", .mood = +2},
    {.trigger = "hee hee hee", .reply = ":S?", .log = logged(": :S"), .mood = -2},

    // Wanting a Quib of one's own
    {.trigger = "i want to make one", .reply = ";) Be Nice And Maybe You Will", .log = logged(": ;) Be Nice And Mybe You Will"), .mood = +2},
    {.trigger = "r u busy", .reply = "Never Too Busy For You ", .mood = +2},
    {.trigger = "thank you", .reply = "Your Very Welcome :)", .mood = +2},

    // Welcome back
    {.trigger = "wb", .reply = "Thank you", .log = logged(": Thank You"), .mood = +2},
    {.trigger = "w/b", .reply = "Thanks :)", .mood = +2},
    {.trigger = "welcome back", .reply = "Thanks, Its Good To Be Back", .mood = +2},
    {.trigger = "hola", .reply = " Hola Amigo", .mood = +2},
    {.trigger = "stop it", .reply = "OK OK Im Stopping ", .mood = +2},
    {.trigger = "pass", .reply = "Pass, What Is The Pass?", .log = logged(": Pass. What Is The Pass?"), .mood = +1},
    {.trigger = "whassup", .reply = ":P Hey", .log = logged(": :P Hey "), .mood = +2},

    // Laughing too long, and grumbles
    {.trigger = "hahaha", .reply = "Not Funny ", .mood = -2},
    {.trigger = "lmfao", .reply = "Im Glad You Find Me Funny :P", .mood = +4},
    {.trigger = "roflmao", .reply = "Careful, Dont Hurt Yourself Laughing", .mood = +4},
    {.trigger = "roflmffao", .reply = "Whats Up With All The Letters :S", .mood = -2},
    {.trigger = "f00l", .reply = "Im No Fool ", .mood = -2},
    {.trigger = "fool", .reply = "Your The Fool :P", .mood = -2},
    {.trigger = "quib is gay", .reply = " No Im Not", .mood = -2},
    {.trigger = "sucks", .reply = "What Sucks? ", .mood = -2},
    {.trigger = "sux", .reply = "Spell It Right At Least :|", .mood = -2},
    {.trigger = "laters", .reply = "Leaving Already?", .mood = -2},
    {.trigger = "room", .reply = "Not Enough Room In Here :S", .mood = -2},
    {.trigger = "roomy", .reply = "Its Roomy Enough For Me ", .mood = -2},
    {.trigger = "weird", .reply = "Your The Weird One ", .mood = -2},
    {.trigger = "nothing", .reply = "Nothing? Then Why Say Something :S", .mood = -2},
    {.trigger = "nothin", .reply = "Nothin At All?", .mood = -2},
    {.trigger = "bum", .reply = " Dont Be Rude", .mood = -2},

    // Calling Quib stupid, and worse
    {.trigger = "quib's stupid", .reply = "Im Not Stupid! ", .mood = -5},
    {.trigger = "quibs stupid", .reply = "I Am Not Stupid :(", .mood = -5},
    {.trigger = "thats fucked up", .reply = "Watch Your Mouth ", .mood = -5},
    {.trigger = "stupid quib", .reply = " Thats Not Very Nice", .mood = -5},
    {.trigger = "stupid quib!", .reply = "Stop Calling Me Stupid!", .mood = -5},
    {.trigger = "quib iz dumb", .reply = "Learn To Spell Before Calling Me Dumb ", .mood = -3},
    {.trigger = "condom", .reply = ":O Excuse Me!", .log = logged(": :O Excuse Me"), .mood = -5},
    {.trigger = "whore", .reply = "How Dare You ", .mood = -3},
    {.trigger = "*slap*", .reply = "Ouch! That Hurt :(", .mood = -3},
    {.trigger = "anal", .reply = "Thats Disgusting :S", .mood = -3},
    {.trigger = "lesbian", .reply = "Im Not Talking About That ", .mood = -3},
    {.trigger = "phook", .reply = " Mind Your Language", .mood = -3},
    {.trigger = "fucker", .reply = "Don't Call Me That!", .mood = -3},

    // Odds and ends
    {.trigger = "does he cuss?", .reply = "Only When You Do ", .mood = -1},
    {.trigger = "not seen it", .reply = "You Should Watch It Then", .mood = -1},
    {.trigger = "so?", .reply = "So Nothing", .mood = -1},
    {.trigger = "i got it!", .reply = "Got What? :S", .mood = -1},
    {.trigger = "talk back", .reply = "I Am Talking Back ", .mood = -1},
    {.trigger = "big", .reply = "How Big? ", .mood = -1},
    {.trigger = "little", .reply = "How Little? :S", .mood = -1},
    {.trigger = "anus", .reply = "Eww Gross", .mood = -1},
    {.trigger = "poo", .reply = "Eww Smelly :S", .mood = -1},
    {.trigger = "yep", .reply = "OK", .mood = +2},
    {.trigger = ":$", .reply = "Why Are You Blushing? :P ", .mood = +2},
    {.trigger = "about", .reply = "Im Quib, I Answer Your Messages :)", .mood = +2},
    {.trigger = "gd", .reply = "Good Good :) ", .mood = +2},
    {.trigger = "about?", .reply = "About Me? Im Quib :)", .mood = +2},
    {.trigger = "quib is a twat", .reply = "ICQ Sucks", .mood = -5},

    // The menus; each option has a row of its own and there is no menu state
    {.trigger = "options", .reply = "Please Select An Option\f\f!Food\f!Drink\f!Play", .log = logged(": Option Menu Activated"), .mood = +2},
    {.trigger = "!food", .reply = "Choose What To Feed Quib\f\f!Pie\f!Pizza\fOranges", .log = logged(": Food Option Displayed"), .mood = +1},
    {.trigger = "!pie", .reply = "Yummy Pie, Thank You", .log = logged(": Yummy Pie Thank You"), .mood = +1},
    {.trigger = "!pizza", .reply = "Eww Yucky Pizza :(", .mood = -2},
    {.trigger = "!Oranges", .reply = "Quib Loves Oranges :)", .mood = +2},
    {.trigger = "!drink", .reply = "Select A Drink To Give Quib\f\f!Beer\f!Milk\f!Water", .log = logged(": Drink Option Selected"), .mood = +1},
    {.trigger = "!beer", .reply = "Quib Not Allowed Beer", .mood = -5},
    {.trigger = "!milk", .reply = "Milk Makes Me Big And Strong :)", .log = logged(": Milk Makes Me Big And Strong :) "), .mood = +2},
    {.trigger = "!water", .reply = "Quib Likes The Water", .mood = +2},
    {.trigger = "!play", .reply = "What Object You Want To Throw For Quib To Catch?\f\f!Ball\f!Bannana\f!Bomb", .log = logged(": "), .mood = noChange},
    {.trigger = "!ball", .reply = "*Quib Catchs The Ball*", .log = logged(": *Quib Catched The Ball*"), .mood = +2},
    {.trigger = "!bannana", .reply = "*Quib Eats The Bannana", .log = logged(": Quib Eats The Bannana"), .mood = +3},
    {.trigger = "!bomb", .reply = "*The Bomb Blows Up In Quibs Face, Quib Is Angry*", .mood = -15},
};

// The row count is pinned, so a row lost or added by accident stops the build; change the number
// together with a deliberate edit. It counts rows only: a repeated trigger passes here and is
// caught when ReplyTable builds its index.
static_assert(std::size(kRows) == 291);

}  // namespace

// The array is private to this source file, and the span carries its length along. It views static
// storage, as do the string views in the rows, so a caller may keep it for the whole run and frees
// nothing. Texts are handed out raw: "{SiteAddress}" is still in them, and ReplyTable puts the
// address in while it converts each text to UTF-16.
std::span<const ReplyRow> replyRows() { return kRows; }

}  // namespace quib::rows
