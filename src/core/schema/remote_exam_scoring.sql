-- The remote exam's scoring: question types and their groups, the normal form of an answer, the
-- points of an answer (the program's own rule; tests hold both to one table of cases) and the
-- score report of an examinee. Helpers of the examinee's and the administrator's functions;
-- none is callable by pvn. Loaded after remote_accounts.sql.

-- The question type: the whole number nearest to the value of 性质; -1 when it is no number.
CREATE FUNCTION public.zv_exam_type(p text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN btrim(coalesce(p, '')) ~ '^[+-]?[0-9]{1,6}(\.[0-9]*)?$' THEN round(btrim(p)::numeric)::integer ELSE -1 END
$$;

-- The type group: 0 knowledge, 1 true/false, 2 single, 3 multiple, 4 fill-in, 5 worked; null otherwise.
CREATE FUNCTION public.zv_exam_group(p_type integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_type IN (0, 1) THEN p_type WHEN p_type BETWEEN 2 AND 7 THEN 2 WHEN p_type BETWEEN 8 AND 13 THEN 3
              WHEN p_type = 14 THEN 4 WHEN p_type = 15 THEN 5 END
$$;

-- The normal form of an answer, as the program compares them: for choice types the letters A
-- to E (lower-case and full-width ones count) each once in order; for fill-in and worked
-- problems the text without blanks, commas, tabs, apostrophes and line breaks, full-width
-- digits and signs made half-width (empty when it starts with a control character). The two
-- forms are functions of their own, so that a caller that knows the type calls only its form.
CREATE FUNCTION public.zv_exam_text_form(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN coalesce(p, '') = '' OR ascii(p) < 32 THEN ''
              ELSE translate(translate(p, E'\u3000 \uff0c,\t\'\r\n', ''), '―＋·．０１２３４５６７８９', '-+..0123456789') END
$$;

-- The letters of ABCDE that the answer has: ABCDE without those it lacks.
CREATE FUNCTION public.zv_exam_choice_form(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT translate('ABCDE', translate('ABCDE', upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), ''), '')
$$;

CREATE FUNCTION public.zv_exam_answer_form(p_type integer, p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_type IN (14, 15) THEN public.zv_exam_text_form(p) ELSE public.zv_exam_choice_form(p) END
$$;

-- The points of an answer: the program's scoring rule (the same table of cases tests both).
-- An empty key never scores; the key's answer scores the full score as stored; a multiple
-- choice that picks only right options (1 to 5 of them) earns the per-option score for each,
-- up to the full score (0 or less counts as 2), at the nearest thousandth; anything else
-- scores 0. zv_exam_form_points takes key and answer already in normal form.
CREATE FUNCTION public.zv_exam_form_points(p_type integer, k text, g text, p_full real, p_per_option real)
RETURNS real LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN k = '' THEN 0::real
    WHEN g = k THEN coalesce(p_full, 0)
    WHEN p_type NOT BETWEEN 8 AND 13 OR NOT coalesce(p_per_option, 0) > 0 OR length(g) NOT BETWEEN 1 AND 5
         OR translate(g, k, '') <> '' THEN 0::real
    ELSE round(least(length(g)::real * p_per_option,
                     CASE WHEN coalesce(p_full, 0) > 0 THEN p_full ELSE 2::real END)::numeric, 3)::real
  END
$$;

CREATE FUNCTION public.zv_exam_points(p_type integer, p_key text, p_given text, p_full real, p_per_option real)
RETURNS real LANGUAGE sql IMMUTABLE AS $$
  SELECT public.zv_exam_form_points(p_type, public.zv_exam_answer_form(p_type, p_key),
                                    public.zv_exam_answer_form(p_type, p_given), p_full, p_per_option)
$$;

-- Whether an answer is the key (both in normal form, the key not empty).
CREATE FUNCTION public.zv_exam_is_right(p_type integer, p_key text, p_given text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT public.zv_exam_answer_form(p_type, p_key) <> ''
     AND public.zv_exam_answer_form(p_type, p_key) = public.zv_exam_answer_form(p_type, p_given)
$$;

-- The score report of an examinee, written into 考生表 (counts, 百分分, 总题分); answers the
-- report text. The correct counts compare answer and key in normal form, as the points do.
CREATE FUNCTION public.zv_exam_score_row(p_key integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  e public.考生表;
  k integer[] := ARRAY[0, 0, 0, 0, 0, 0];
  r integer[] := ARRAY[0, 0, 0, 0, 0, 0];
  total integer := 0;
  right_total integer := 0;
  possible numeric := 0;
  earned numeric := 0;
  pct numeric := 0;
  q record;
  g integer;
  ok boolean;
  sep2 constant text := '　　';
  sep3 constant text := '　　　';
BEGIN
  SELECT * INTO e FROM public.考生表 WHERE 主键 = p_key;
  FOR q IN SELECT public.zv_exam_type(t.性质) AS 类型, t.正确答案, t.考试回答, t.得分数, t.考试得分
           FROM public.考题库 t WHERE t.考类 = e.考类 AND t.考试人 = e.考试人 LOOP
    total := total + 1;
    possible := possible + coalesce(q.得分数, 0)::numeric;
    earned := earned + coalesce(q.考试得分, 0)::numeric;
    g := public.zv_exam_group(q.类型);
    ok := public.zv_exam_is_right(q.类型, q.正确答案, q.考试回答);
    IF g IS NOT NULL THEN
      k[g + 1] := k[g + 1] + 1;
      IF ok THEN
        r[g + 1] := r[g + 1] + 1;
      END IF;
    END IF;
    IF ok THEN
      right_total := right_total + 1;
    END IF;
  END LOOP;
  possible := round(possible, 2);
  earned := round(earned, 2);
  IF possible > 0 THEN
    pct := round(earned / possible * 100, 2);
  END IF;
  UPDATE public.考生表 SET 总题数 = total, 总对数 = right_total, 知识题数 = k[1], 知识对数 = r[1], 判断题数 = k[2],
    判断对数 = r[2], 单选题数 = k[3], 单选对数 = r[3], 多选题数 = k[4], 多选对数 = r[4], 填空题数 = k[5], 填空对数 = r[5],
    解答题数 = k[6], 解答对数 = r[6], 百分分 = pct, 总题分 = possible
  WHERE 主键 = p_key;
  RETURN '[考生]：' || e.考试人 || '　　　　　[考类]：' || e.考类 || E'\r\n\r\n'
      || '总题数：' || total || sep2 || '总对数：' || right_total || sep2 || '总题分：' || to_char(possible, 'FM999999990.00')
      || sep2 || '考生综合得分：' || to_char(earned, 'FM999999990.00') || E'\r\n\r\n'
      || '知识题：' || r[1] || '/' || k[1] || sep3 || '判断题：' || r[2] || '/' || k[2] || sep3 || '单选题：' || r[3] || '/' || k[3]
      || E'\r\n\r\n'
      || '多选题：' || r[4] || '/' || k[4] || sep3 || '填空题：' || r[5] || '/' || k[5] || sep3 || '解答题：' || r[6] || '/' || k[6]
      || E'\r\n\r\n'
      || '折算为百分制后，[实际得分] = ' || to_char(pct, 'FM999999990.00') || ' 分。';
END
$$;
